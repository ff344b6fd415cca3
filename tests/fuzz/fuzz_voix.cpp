// Names said aloud, from any sound and any take file. Whatever the microphone sends (NaN,
// infinities, full-scale noise, blocks of any size, a gate that opens and shuts at random) and
// whatever a take file holds: no crash, no read outside a buffer (the sanitizers watch), and
// each word heard once at most: answers come in order, never overlapping, with a name from do
// to si or "dièse" or "bémol"; and once "dièse" and "bémol" are joined to the names before them,
// each answer is a name, altered only while names wait for it, and no word gives two.

#include "invariants.h"

#include "inputs/voixalterations.h"
#include "inputs/voixreconnaisseur.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cmath>
#include <vector>

namespace {

// Nine made-up words: two formant-like tones each, gliding their own way, so that the
// recogniser has takes to compare with and no speech synthesiser is needed.
std::vector<float> NomFactice(int nom)
{
    std::vector<float> prise(size_t(Voix::Frequence) * 3 / 4, 0.f);
    const size_t debut = Voix::Frequence / 5;
    const size_t duree = Voix::Frequence / 4 + size_t(nom) * 400;
    double phase1 = 0;
    double phase2 = 0;
    for (size_t n = 0; n < duree && debut + n < prise.size(); ++n) {
        const double t = double(n) / double(duree);
        const double f1 = 300 + 80 * nom + 200 * t * ((nom % 3) - 1);
        const double f2 = 900 + 250 * nom - 400 * t * ((nom % 2) ? 1 : -1);
        phase1 += 2 * M_PI * f1 / Voix::Frequence;
        phase2 += 2 * M_PI * f2 / Voix::Frequence;
        const double enveloppe = std::sin(M_PI * t);
        prise[debut + n] = float(0.3 * enveloppe * (std::sin(phase1) + 0.5 * std::sin(phase2)));
    }
    return prise;
}

const GabaritsVoix &Gabarits()
{
    static const GabaritsVoix gabarits = [] {
        GabaritsVoix g;
        AnalyseVoix analyse;
        for (int nom = 0; nom < Voix::NbMots; ++nom) {
            const std::vector<float> prise = NomFactice(nom);
            AjouterPrise(g, analyse, nom, 1, prise.data(), int(prise.size()), nullptr);
        }
        PreparerGabarits(g, analyse);
        return g;
    }();
    return gabarits;
}

QString CheminDeTravail()
{
    static const QString chemin
            = QDir::tempPath()
              + QStringLiteral("/fuzz_voix-%1.wav").arg(QCoreApplication::applicationPid());
    return chemin;
}

void Ecouter(ReconnaisseurVoix &reconnaisseur, FuzzedDataProvider &donnees)
{
    const Instant origine{};
    std::vector<DecisionVoix> decisions;
    decisions.reserve(256);
    std::vector<DecisionVoix> reponses;
    reponses.reserve(256);
    AlterationsVoix alterations;
    const bool attendre = donnees.ConsumeBool();
    alterations.setAttendre(attendre);
    alterations.setSortie([&](const DecisionVoix &d) {
        if (reponses.size() < reponses.capacity())
            reponses.push_back(d);
    });
    reconnaisseur.setSortie([&](const DecisionVoix &d) {
        if (decisions.size() < decisions.capacity()) {
            decisions.push_back(d);
            alterations.Entendre(d);
        }
    });
    const std::vector<uint8_t> porte = donnees.ConsumeBytes<uint8_t>(8);
    if (!porte.empty()) {
        reconnaisseur.setPorteClic([porte, origine](Instant debut, Instant) {
            const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(debut - origine);
            return (porte[size_t(ms.count() / 10) % porte.size()] & 1) != 0;
        });
    }
    qint64 position = 0;
    std::vector<float> bloc;
    while (donnees.remaining_bytes() > 0) {
        const int nb = donnees.ConsumeIntegralInRange<int>(0, 2048);
        const int genre = donnees.ConsumeIntegralInRange<int>(0, 3);
        bloc.clear();
        for (int i = 0; i < nb && donnees.remaining_bytes() > 0; ++i) {
            switch (genre) {
            case 0: // a 16-bit microphone
                bloc.push_back(donnees.ConsumeIntegral<int16_t>() / 32768.f);
                break;
            case 1: // any float at all
                bloc.push_back(donnees.ConsumeFloatingPoint<float>());
                break;
            case 2: // a made-up name, scaled, from a position of the stream
            {
                static const std::vector<float> mot = NomFactice(3);
                const float gain = donnees.ConsumeProbability<float>() * 4;
                bloc.push_back(mot[size_t(position + i) % mot.size()] * gain);
                break;
            }
            default: // silence
                bloc.push_back(0.f);
                break;
            }
        }
        const auto instant
                = origine + std::chrono::nanoseconds(position * 1'000'000'000 / Voix::Frequence);
        reconnaisseur.Ecrire(bloc.data(), int(bloc.size()), instant);
        position += qint64(bloc.size());
        const std::optional<Instant> commence = reconnaisseur.MotCommence();
        EXIGER(!commence || *commence <= reconnaisseur.Entendu());
        alterations.Avancer(reconnaisseur.Entendu(), commence);
    }
    reconnaisseur.Terminer();
    alterations.Liberer();

    const Instant finDuFlux
            = origine + std::chrono::nanoseconds(position * 1'000'000'000 / Voix::Frequence);
    // A word's last frame starts one window before its end.
    const auto fenetre
            = std::chrono::nanoseconds(qint64(Voix::Fenetre) * 1'000'000'000 / Voix::Frequence);
    Instant dernierePrecedente = Instant::min();
    for (const DecisionVoix &d : decisions) {
        EXIGER(d.nom >= 0 && d.nom < Voix::NbMots);
        EXIGER(d.alteration == 0);
        EXIGER(d.debut < d.fin);
        EXIGER(d.fin <= d.decision);
        EXIGER(d.decision <= finDuFlux);
        EXIGER(d.debut > dernierePrecedente); // one answer per word
        EXIGER(!d.sur || (std::isfinite(d.distance) && d.ecart > 0));
        dernierePrecedente = d.fin - fenetre;
    }
    EXIGER(reponses.size() <= decisions.size());
    Instant reponsePrecedente = Instant::min();
    for (const DecisionVoix &r : reponses) {
        EXIGER(r.nom >= 0 && r.nom < Voix::NbNoms);
        EXIGER(r.alteration >= -1 && r.alteration <= 1);
        EXIGER(attendre || r.alteration == 0);
        EXIGER(r.debut > reponsePrecedente); // one answer per name, accidental and all
        reponsePrecedente = r.fin - fenetre;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool pret = [] {
        TairLesAvertissementsDeQt();
        return true;
    }();
    Q_UNUSED(pret);
    FuzzedDataProvider donnees(data, size);
    if (donnees.ConsumeBool()) {
        ReconnaisseurVoix reconnaisseur(Gabarits());
        Ecouter(reconnaisseur, donnees);
        return 0;
    }
    // A take file as found on disk: any bytes, read, cut and compared.
    const std::vector<uint8_t> fichier
            = donnees.ConsumeBytes<uint8_t>(donnees.ConsumeIntegralInRange<size_t>(0, 65536));
    QFile f(CheminDeTravail());
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    f.write(reinterpret_cast<const char *>(fichier.data()), qint64(fichier.size()));
    f.close();
    std::vector<float> echantillons;
    QString erreur;
    GabaritsVoix gabarits = Gabarits();
    if (LirePrise(CheminDeTravail(), echantillons, &erreur)) {
        EXIGER(!echantillons.empty());
        AnalyseVoix analyse;
        gabarits.gabarits.pop_back();
        if (AjouterPrise(gabarits,
                         analyse,
                         6,
                         1,
                         echantillons.data(),
                         int(echantillons.size()),
                         &erreur)) {
            PreparerGabarits(gabarits, analyse);
        } else {
            EXIGER(!erreur.isEmpty());
        }
    } else {
        EXIGER(!erreur.isEmpty());
    }
    ReconnaisseurVoix reconnaisseur(gabarits);
    Ecouter(reconnaisseur, donnees);
    return 0;
}
