#include "inputs/enrolementmodele.h"

#include <QFile>
#include <QFileInfo>

#include <samplerate.h>

#include <algorithm>
#include <cmath>

ModeleEnrolement::ModeleEnrolement(const QString &dossier)
    : m_dossier(dossier)
{
    Actualiser();
}

void ModeleEnrolement::Actualiser()
{
    AnalyseVoix analyse;
    std::vector<float> echantillons;
    for (int nom = 0; nom < Voix::NbNoms; ++nom) {
        for (int prise = 1; prise <= Voix::PrisesParNom; ++prise) {
            Prise &p = m_prises[size_t(nom)][size_t(prise - 1)];
            p = Prise{};
            const QString chemin = CheminDePrise(m_dossier, nom, prise);
            if (!QFileInfo::exists(chemin))
                continue;
            const AnalyseComplete complete = [&] {
                QString raison;
                if (!LirePrise(chemin, echantillons, &raison)) {
                    p.message = raison;
                    return AnalyseComplete{};
                }
                return AnalyserTout(analyse, echantillons.data(), int(echantillons.size()));
            }();
            int debut = 0;
            int fin = 0;
            if (p.message.isEmpty() && RognerPrise(complete, debut, fin, &p.message))
                p.etat = Etat::prete;
            else
                p.etat = Etat::inutilisable;
        }
    }
}

const ModeleEnrolement::Prise &ModeleEnrolement::PriseDe(int nom, int prise) const
{
    static const Prise aucune;
    if (nom < 0 || nom >= Voix::NbNoms || prise < 1 || prise > Voix::PrisesParNom)
        return aucune;
    return m_prises[size_t(nom)][size_t(prise - 1)];
}

QString ModeleEnrolement::TexteDe(int nom, int prise) const
{
    switch (PriseDe(nom, prise).etat) {
    case Etat::prete:
        return QStringLiteral("prête");
    case Etat::inutilisable:
        return QStringLiteral("inutilisable");
    case Etat::absente:
        break;
    }
    return QStringLiteral("à enregistrer");
}

bool ModeleEnrolement::Suivante(int &nom, int &prise) const
{
    for (int n = 0; n < Voix::NbNoms; ++n) {
        for (int p = 1; p <= Voix::PrisesParNom; ++p) {
            if (PriseDe(n, p).etat != Etat::prete) {
                nom = n;
                prise = p;
                return true;
            }
        }
    }
    return false;
}

QString ModeleEnrolement::Consigne(int nom, int prise)
{
    return QStringLiteral("Dites « %1 » (prise %2 sur %3).")
            .arg(TexteDuNomVoix(nom))
            .arg(prise)
            .arg(Voix::PrisesParNom);
}

bool ModeleEnrolement::Complet(QString *raison) const
{
    QStringList manquants;
    for (int nom = 0; nom < Voix::NbNoms; ++nom) {
        bool une = false;
        for (int prise = 1; prise <= Voix::PrisesParNom; ++prise)
            une = une || PriseDe(nom, prise).etat == Etat::prete;
        if (!une)
            manquants << QStringLiteral("« %1 »").arg(TexteDuNomVoix(nom));
    }
    if (manquants.isEmpty())
        return true;
    if (raison) {
        *raison = QStringLiteral("Il manque encore une prise pour %1.")
                          .arg(manquants.join(QStringLiteral(", ")));
    }
    return false;
}

bool ModeleEnrolement::Garder(int nom,
                              int prise,
                              const std::vector<float> &echantillons,
                              QString *erreur)
{
    if (nom < 0 || nom >= Voix::NbNoms || prise < 1 || prise > Voix::PrisesParNom)
        return false;
    AnalyseVoix analyse;
    const AnalyseComplete complete
            = AnalyserTout(analyse, echantillons.data(), int(echantillons.size()));
    int debut = 0;
    int fin = 0;
    QString raison;
    if (!RognerPrise(complete, debut, fin, &raison)) {
        if (erreur) {
            *erreur = QStringLiteral("Cette prise de « %1 » n’est pas gardée : %2. "
                                     "Recommencez.")
                              .arg(TexteDuNomVoix(nom), raison);
        }
        return false;
    }
    if (!EcrirePrise(CheminDePrise(m_dossier, nom, prise),
                     echantillons.data(),
                     int(echantillons.size()),
                     erreur)) {
        return false;
    }
    m_prises[size_t(nom)][size_t(prise - 1)] = Prise{Etat::prete, {}};
    return true;
}

bool ModeleEnrolement::Supprimer(int nom, int prise, QString *erreur)
{
    const QString chemin = CheminDePrise(m_dossier, nom, prise);
    if (QFileInfo::exists(chemin) && !QFile::remove(chemin)) {
        if (erreur)
            *erreur = QStringLiteral("« %1 » ne peut pas être supprimé.").arg(chemin);
        return false;
    }
    if (nom >= 0 && nom < Voix::NbNoms && prise >= 1 && prise <= Voix::PrisesParNom)
        m_prises[size_t(nom)][size_t(prise - 1)] = Prise{};
    return true;
}

void EnregistreurPrise::Commencer(int frequence)
{
    m_frequence = std::clamp(frequence, 4000, 384000);
    m_brut.clear();
    m_brut.reserve(size_t(DureeSecondes * m_frequence));
    m_niveau = -100;
}

bool EnregistreurPrise::Fini() const
{
    return m_frequence > 0 && double(m_brut.size()) >= DureeSecondes * m_frequence;
}

bool EnregistreurPrise::Ajouter(const float *echantillons, int nb)
{
    if (m_frequence <= 0 || Fini() || !echantillons || nb <= 0)
        return Fini();
    const size_t reste = size_t(DureeSecondes * m_frequence) - m_brut.size();
    const size_t pris = std::min(reste, size_t(nb));
    double carres = 0;
    for (size_t n = 0; n < pris; ++n) {
        const float x
                = std::isfinite(echantillons[n]) ? std::clamp(echantillons[n], -1.f, 1.f) : 0.f;
        m_brut.push_back(x);
        carres += double(x) * x;
    }
    const double rms = std::sqrt(carres / double(std::max<size_t>(pris, 1)));
    m_niveau = rms > 1e-5 ? float(20 * std::log10(rms)) : -100.f;
    return Fini();
}

std::vector<float> EnregistreurPrise::Prise() const
{
    if (!Fini())
        return {};
    if (m_frequence == Voix::Frequence)
        return m_brut;
    const double rapport = double(Voix::Frequence) / m_frequence;
    std::vector<float> sortie(size_t(double(m_brut.size()) * rapport) + 16);
    SRC_DATA donnees{};
    donnees.data_in = m_brut.data();
    donnees.input_frames = long(m_brut.size());
    donnees.data_out = sortie.data();
    donnees.output_frames = long(sortie.size());
    donnees.src_ratio = rapport;
    if (src_simple(&donnees, SRC_SINC_MEDIUM_QUALITY, 1) != 0)
        return {};
    sortie.resize(size_t(donnees.output_frames_gen));
    return sortie;
}
