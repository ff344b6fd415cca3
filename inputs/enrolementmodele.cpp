/*
 * Keeps the state of a voice model's recorded takes, held as one file per word and take in a
 * folder, and cuts such takes out of a live stream of samples. ModeleEnrolement reads the folder
 * once into its table, answers what is ready, missing or next from that table, and changes it
 * after the disk has followed. DecoupeurPrises wants Commencer() before a stream, then blocks
 * through Ajouter(), which converts them to the voice analysis's rate and looks for a word frame
 * by frame; when it returns true, Prise() hands the samples over.
 */
#include "inputs/enrolementmodele.h"

#include <QFile>
#include <QFileInfo>

#include <samplerate.h>

#include <algorithm>
#include <cmath>
#include <utility>

ModeleEnrolement::ModeleEnrolement(const QString &dossier)
    : m_dossier(dossier)
{
    Actualiser();
}

// Rebuilds the whole table from the folder. Each slot is emptied first, so a file that has gone
// leaves no old state behind; a file that exists but can't be read or trimmed is marked unusable,
// with the reason kept in its message.
void ModeleEnrolement::Actualiser()
{
    AnalyseVoix analyse;
    std::vector<float> echantillons;
    for (int nom = 0; nom < Voix::NbMots; ++nom) {
        for (int prise = 1; prise <= Voix::PrisesParNom; ++prise) {
            Prise &p = m_prises[size_t(nom)][size_t(prise - 1)];
            p = Prise{};
            const QString chemin = CheminDePrise(m_dossier, nom, prise);
            if (!QFileInfo::exists(chemin))
                continue;
            // A failed read leaves its reason in the message, and the test below then skips
            // RognerPrise(), which would otherwise judge an empty analysis and replace that
            // reason.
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

// An index out of range gives a shared empty take instead of reading outside the table. Takes
// count from 1, words from 0. The reference shows later changes to the slot, so copy it to keep a
// state.
const ModeleEnrolement::Prise &ModeleEnrolement::PriseDe(int nom, int prise) const
{
    static const Prise aucune;
    if (nom < 0 || nom >= Voix::NbMots || prise < 1 || prise > Voix::PrisesParNom)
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

int ModeleEnrolement::PrisesDemandees() const
{
    return (m_alterations ? Voix::NbMots : Voix::NbNoms) * Voix::PrisesParNom;
}

// Goes through every name for take 1 before any take 2, so stopping early still leaves names
// covered. An unusable take is asked for again like a missing one. The altered words come only
// after all takes of the plain names are ready; with nothing left, `nom` and `prise` stay
// untouched.
bool ModeleEnrolement::Suivante(int &nom, int &prise) const
{
    const auto chercher = [&](int premier, int fin) {
        for (int p = 1; p <= Voix::PrisesParNom; ++p) {
            for (int n = premier; n < fin; ++n) {
                if (PriseDe(n, p).etat != Etat::prete) {
                    nom = n;
                    prise = p;
                    return true;
                }
            }
        }
        return false;
    };
    return chercher(0, Voix::NbNoms) || (m_alterations && chercher(Voix::NbNoms, Voix::NbMots));
}

QString ModeleEnrolement::Consigne(int nom, int prise)
{
    return QStringLiteral("Dites « %1 » (prise %2 sur %3).")
            .arg(TexteDuNomVoix(nom))
            .arg(prise)
            .arg(Voix::PrisesParNom);
}

// One ready take per plain name is enough, whichever it is; altered words are not required even
// when they are asked for.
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
    if (nom < 0 || nom >= Voix::NbMots || prise < 1 || prise > Voix::PrisesParNom)
        return false;
    AnalyseVoix analyse;
    const AnalyseComplete complete
            = AnalyserTout(analyse, echantillons.data(), int(echantillons.size()));
    // The bounds only prove that a word can be found: the whole recording is written, and
    // Actualiser() looks for them again when it reads the file.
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
    // Marked ready only once the file is written, so a failed write leaves the slot's earlier
    // state.
    m_prises[size_t(nom)][size_t(prise - 1)] = Prise{Etat::prete, {}};
    return true;
}

// A file that is already absent counts as deleted. If the removal fails, the slot keeps its state,
// as the take is still on disk.
bool ModeleEnrolement::Supprimer(int nom, int prise, QString *erreur)
{
    const QString chemin = CheminDePrise(m_dossier, nom, prise);
    if (QFileInfo::exists(chemin) && !QFile::remove(chemin)) {
        if (erreur)
            *erreur = QStringLiteral("« %1 » ne peut pas être supprimé.").arg(chemin);
        return false;
    }
    if (nom >= 0 && nom < Voix::NbMots && prise >= 1 && prise <= Voix::PrisesParNom)
        m_prises[size_t(nom)][size_t(prise - 1)] = Prise{};
    return true;
}

namespace {

// A word stands this far above the room's floor for three frames; it is over after a quarter
// second under the floor plus `Calme`, or this far under its loudest frame (the room's echo).
constexpr float SeuilMot = 12.f;
constexpr int TramesDebutMot = 3;
constexpr float Calme = 8.f;
constexpr float SousCreteMot = 30.f;
constexpr int TramesCalmes = 25;
// What a take keeps of the room before the word, and the longest word it waits for.
constexpr int TramesAvantMot = 25;
// At 25 frames for a quarter second, this is 2.5 seconds.
constexpr int TramesMaxMot = 250;
// Fewer loud frames: a click or a knock, no word, and no take.
constexpr int TramesMinMot = 8;

} // namespace

struct DecoupeurPrises::Conversion
{
    ~Conversion()
    {
        if (etat)
            src_delete(etat);
    }
    // Null when the stream already has the analysis's rate: its samples are then appended as they
    // are.
    SRC_STATE *etat = nullptr;
    int frequence = Voix::Frequence;
    std::vector<float> sortie;
};

DecoupeurPrises::DecoupeurPrises()
    : m_conversion(std::make_unique<Conversion>())
{}

DecoupeurPrises::~DecoupeurPrises() = default;

void DecoupeurPrises::Commencer(int frequence)
{
    Conversion &c = *m_conversion;
    // The converter carries samples over from one block to the next; a new one keeps the old
    // stream out of the new.
    if (c.etat)
        src_delete(c.etat);
    c.etat = nullptr;
    c.frequence = std::clamp(frequence, 4000, 384000);
    if (c.frequence != Voix::Frequence) {
        int erreur = 0;
        c.etat = src_new(SRC_SINC_MEDIUM_QUALITY, 1, &erreur);
    }
    m_plancher = PlancherVoix{};
    m_sons.clear();
    m_analysees = 0;
    m_consecutives = 0;
    m_debutMot = -1;
    m_calmes = 0;
    m_prise.clear();
    m_niveau = -100;
}

bool DecoupeurPrises::Ajouter(const float *echantillons, int nb)
{
    if (!echantillons || nb <= 0)
        return false;
    double carres = 0;
    std::vector<float> propres(echantillons, echantillons + nb);
    for (float &x : propres) {
        x = std::isfinite(x) ? std::clamp(x, -1.f, 1.f) : 0.f;
        carres += double(x) * x;
    }
    const double rms = std::sqrt(carres / nb);
    // The test keeps the logarithm away from zero; 1e-5 is -100 dB, so the scale has no gap there.
    m_niveau = rms > 1e-5 ? float(20 * std::log10(rms)) : -100.f;

    Conversion &c = *m_conversion;
    if (!c.etat) {
        m_sons.insert(m_sons.end(), propres.begin(), propres.end());
    } else {
        // The converter may give a little more or less than the exact ratio for one block, hence
        // the spare room, and only the frames it reports are kept.
        c.sortie.resize(size_t(double(nb) * Voix::Frequence / c.frequence) + 64);
        SRC_DATA donnees{};
        donnees.data_in = propres.data();
        donnees.input_frames = nb;
        donnees.data_out = c.sortie.data();
        donnees.output_frames = long(c.sortie.size());
        donnees.src_ratio = double(Voix::Frequence) / c.frequence;
        if (src_process(c.etat, &donnees) == 0)
            m_sons.insert(
                    m_sons.end(), c.sortie.begin(), c.sortie.begin() + donnees.output_frames_gen);
    }
    const bool avant = !m_prise.empty();
    Analyser();
    // True only when a take appears where none was waiting. Collect it with Prise() first: a later
    // word replaces an uncollected take and gives no new signal.
    return !avant && !m_prise.empty();
}

void DecoupeurPrises::Analyser()
{
    std::array<float, Voix::Fenetre> fenetre{};
    TrameVoix trame;
    // `m_analysees` is the next frame's rank counted from the start of `m_sons`, so each erasure
    // at the front must lower it by as many frames. Samples short of a full window wait for the
    // next block.
    while ((m_analysees * Voix::Pas) + Voix::Fenetre <= qint64(m_sons.size())) {
        const qint64 debut = m_analysees * Voix::Pas;
        for (int i = 0; i < Voix::Fenetre; ++i) {
            const qint64 n = debut + i;
            fenetre[size_t(i)] = m_sons[size_t(n)]
                                 - (n > 0 ? Voix::Preaccentuation * m_sons[size_t(n - 1)] : 0.f);
        }
        m_analyse.Analyser(fenetre.data(), trame);
        const qint64 rang = m_analysees++;
        const float energie = trame.energieBande;
        if (m_debutMot < 0) {
            m_plancher.Suivre(energie, rang > 2);
            m_consecutives = energie > m_plancher.Valeur() + SeuilMot ? m_consecutives + 1 : 0;
            if (m_consecutives >= TramesDebutMot && rang >= TramesDebutMot) {
                // The word began at the first of the loud frames: if the third is frame 10, it
                // starts at frame 8.
                m_debutMot = rang - TramesDebutMot + 1;
                m_calmes = 0;
                m_crete = energie;
                m_fortes = TramesDebutMot;
            } else if (rang > TramesAvantMot + 25) {
                // Between words only the room just before the next one is kept.
                const qint64 oublier = rang - TramesAvantMot - 5;
                m_sons.erase(m_sons.begin(), m_sons.begin() + oublier * Voix::Pas);
                // At frame 51, 21 frames go and the next rank is 31. A word whose third loud frame
                // is that one starts at 29, which still leaves its 25 frames of room.
                m_analysees -= oublier;
            }
            continue;
        }
        m_crete = std::max(m_crete, energie);
        m_fortes += energie > m_plancher.Valeur() + SeuilMot ? 1 : 0;
        // The floor is no longer followed during a word, so speech can't raise it. With a floor of
        // 20, a peak of 60 makes calm anything under 30, and a peak of 50 anything under 28.
        const bool calme = energie < std::max(m_plancher.Valeur() + Calme, m_crete - SousCreteMot);
        m_calmes = calme ? m_calmes + 1 : 0;
        if (m_calmes < TramesCalmes && rang - m_debutMot < TramesMaxMot)
            continue;
        // The take: the room before the word, the word, and its echo up to now.
        const qint64 premier = std::max<qint64>(0, m_debutMot - TramesAvantMot) * Voix::Pas;
        const qint64 dernier = std::min<qint64>(qint64(m_sons.size()), debut + Voix::Fenetre);
        // A sound with too few loud frames is dropped here, but its samples are erased below all
        // the same.
        if (m_fortes >= TramesMinMot)
            m_prise.assign(m_sons.begin() + premier, m_sons.begin() + dernier);
        // The take must be copied before this. The search restarts at rank 0 on what remains, with
        // the floor already learnt.
        m_sons.erase(m_sons.begin(), m_sons.begin() + (rang + 1) * Voix::Pas);
        m_analysees = 0;
        m_debutMot = -1;
        m_consecutives = 0;
        m_calmes = 0;
    }
}

std::vector<float> DecoupeurPrises::Prise()
{
    // Leaves the member empty, which lets Ajouter() announce the next take.
    return std::exchange(m_prise, {});
}
