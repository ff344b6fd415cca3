// Names spoken aloud, on synthetic French voices: each voice is enrolled with three takes, then
// heard at other speeds and pitches, one name at a time and at 1, 2 and 4 names a second,
// clean, with the metronome's clicks and with white noise. Prints the accuracy table, the
// latency from a word's end to its answer, and the share of one core that hearing takes.
//   bench_voix [--rapide] [--voix=fr+m3] [--reglage=nom=valeur …] [Google Benchmark options]

#include "rapport.h"

#include "inputs/voixsynthese.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstring>
#include <map>
#include <optional>

namespace {

struct Reglage
{
    float *valeur = nullptr;
    int *entier = nullptr;
};

std::map<std::string, Reglage> Reglages(ReglagesVoix &r)
{
    return {{"seuilDebut", {&r.seuilDebut}},
            {"seuilFin", {&r.seuilFin}},
            {"sousCrete", {&r.sousCrete}},
            {"tramesDebut", {nullptr, &r.tramesDebut}},
            {"tramesFin", {nullptr, &r.tramesFin}},
            {"tramesAvant", {nullptr, &r.tramesAvant}},
            {"poidsDeltas", {&r.poidsDeltas}},
            {"penaliteRester", {&r.penaliteRester}},
            {"penaliteSaut", {&r.penaliteSaut}},
            {"penaliteMot", {&r.penaliteMot}},
            {"penaliteSilence", {&r.penaliteSilence}},
            {"poidsForte", {&r.poidsForte}},
            {"faisceau", {&r.faisceau}},
            {"faisceauAccord", {&r.faisceauAccord}},
            {"tramesMinMot", {nullptr, &r.tramesMinMot}},
            {"tramesMaxMot", {nullptr, &r.tramesMaxMot}},
            {"rayon", {nullptr, &r.rayon}},
            {"ecartMin", {&r.ecartMin}},
            {"distanceMax", {&r.distanceMax}}};
}

struct Reglage3
{
    int vitesse;
    int hauteur;
};

// Takes at three settings; tests at others, faster for four names a second.
constexpr std::array<Reglage3, 3> Enrolement = {{{150, 50}, {138, 44}, {165, 57}}};
constexpr std::array<Reglage3, 2> Essais = {{{122, 36}, {182, 66}}};
constexpr std::array<Reglage3, 2> EssaisRapides = {{{165, 38}, {190, 64}}};

const char *const Voix7[] = {"fr+m1", "fr+m3", "fr+m6", "fr+f2", "fr+f4", "fr-be+m2", "fr-ch+f5"};

enum Condition { propre, clics, clicsSansPorte, bruit, nbConditions };
const char *const NomsConditions[] = {"propre", "clics", "clics sans porte", "bruit 20 dB"};
const double Rythmes[] = {0, 1, 2, 4};
const char *const NomsRythmes[] = {"isolés", "1/s", "2/s", "4/s"};

struct Options
{
    bool rapide = false;
    std::vector<QString> voix;
    ReglagesVoix reglages;
};

Options g_options;
std::vector<float> g_clic;
Synthese::Enregistrement g_minute; // for the CPU share

bool ChargerClic(QString *erreur)
{
    g_clic = Synthese::LireA16kHz(
            QStringLiteral(PORTELECTEUR_SOURCES "/resources/sons/SonMetronome0.wav"));
    if (g_clic.empty())
        *erreur = QStringLiteral("sox cannot read the metronome's click");
    return !g_clic.empty();
}

struct Tableau
{
    Synthese::Bilan cases[4][nbConditions];
};

bool Mesurer(Tableau &tableau, QString *erreur)
{
    std::vector<QString> voix = g_options.voix;
    if (voix.empty()) {
        for (const char *v : Voix7)
            voix.push_back(QString::fromLatin1(v));
        if (g_options.rapide)
            voix.resize(2);
    }
    unsigned graine = 1;
    for (const QString &v : voix) {
        std::vector<Synthese::Noms> prises(Enrolement.size());
        for (size_t p = 0; p < Enrolement.size(); ++p) {
            if (!Synthese::DireLesNoms(
                        v, Enrolement[p].vitesse, Enrolement[p].hauteur, prises[p], erreur))
                return false;
        }
        QStringList erreurs;
        const GabaritsVoix gabarits = Synthese::Enroler(prises, &erreurs);
        if (!erreurs.isEmpty()) {
            *erreur = v + QStringLiteral(": ") + erreurs.join(QStringLiteral("; "));
            return false;
        }
        for (int r = 0; r < 4; ++r) {
            const auto &essais = Rythmes[r] >= 4 ? EssaisRapides : Essais;
            for (const Reglage3 &essai : essais) {
                Synthese::Noms noms;
                if (!Synthese::DireLesNoms(
                            v, essai.vitesse, essai.hauteur, noms, erreur, Rythmes[r]))
                    return false;
                for (int c = 0; c < nbConditions; ++c) {
                    Synthese::Enregistrement e
                            = Synthese::Composer(noms, Synthese::Suite(graine++), Rythmes[r]);
                    if (c == clics || c == clicsSansPorte)
                        Synthese::AjouterClics(e, g_clic, 0.25, 6);
                    if (c == bruit)
                        Synthese::AjouterBruit(e, 20, graine);
                    ReconnaisseurVoix reconnaisseur(gabarits, g_options.reglages);
                    tableau.cases[r][c].Ajouter(Synthese::Ecouter(reconnaisseur, e, c == clics));
                }
            }
        }
        std::fprintf(stderr, "voix %s entendue\n", qPrintable(v));
    }
    return true;
}

double Part(int n, int sur)
{
    return sur > 0 ? 100.0 * n / sur : 0;
}

void Afficher(const Tableau &t)
{
    std::printf("\nNoms justes / faux / « redites » / manqués / en trop, par rythme et "
                "condition\n");
    std::printf("%-8s %-17s %6s %8s %8s %8s %8s %6s %10s\n",
                "rythme",
                "condition",
                "noms",
                "justes",
                "faux",
                "redites",
                "manqués",
                "extras",
                "lat. méd.");
    Synthese::Bilan tout;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < nbConditions; ++c) {
            const Synthese::Bilan &b = t.cases[r][c];
            std::printf("%-8s %-17s %6d %7.2f%% %7.2f%% %7.2f%% %7.2f%% %6d %7.0f ms\n",
                        NomsRythmes[r],
                        NomsConditions[c],
                        b.Mots(),
                        Part(b.justes, b.Mots()),
                        Part(b.fausses, b.Mots()),
                        Part(b.incertains, b.Mots()),
                        Part(b.manques, b.Mots()),
                        b.extras,
                        Synthese::Mediane(b.latences));
            if (c != clicsSansPorte)
                tout.Ajouter(b);
        }
    }
    std::printf("\n");
    for (int r = 0; r < 4; ++r) {
        double pire = 100;
        for (int c = 0; c < nbConditions; ++c) {
            if (c != clicsSansPorte)
                pire = std::min(pire, Part(t.cases[r][c].justes, t.cases[r][c].Mots()));
        }
        const double cible = r == 3 ? 97 : 99;
        AfficherCible(Texte("%s : %.2f %% de noms justes au pire", NomsRythmes[r], pire),
                      Texte("au moins %.0f %% dans chaque condition", cible),
                      pire >= cible);
    }
    const double faux = Part(tout.fausses, tout.Mots());
    AfficherCible(
            Texte("%.2f %% de noms comptés faux (%d sur %d)", faux, tout.fausses, tout.Mots()),
            "au plus 1 %",
            faux <= 1);
    const double latence = Synthese::Mediane(tout.latences);
    AfficherCible(Texte("latence médiane %.0f ms de la fin du mot à la réponse", latence),
                  "moins de 100 ms",
                  latence < 100);
}

// Hearing a minute of names at one a second with noise, in blocks of 10 ms as they come.
void BM_Ecoute(benchmark::State &state)
{
    static GabaritsVoix gabarits;
    if (gabarits.gabarits.empty()) {
        std::vector<Synthese::Noms> prises(Enrolement.size());
        QString erreur;
        for (size_t p = 0; p < Enrolement.size(); ++p) {
            if (!Synthese::DireLesNoms(QStringLiteral("fr+m3"),
                                       Enrolement[p].vitesse,
                                       Enrolement[p].hauteur,
                                       prises[p],
                                       &erreur)) {
                state.SkipWithError(qPrintable(erreur));
                return;
            }
        }
        gabarits = Synthese::Enroler(prises);
        Synthese::Noms noms;
        Synthese::DireLesNoms(QStringLiteral("fr+m3"), 122, 36, noms, &erreur);
        g_minute = Synthese::Composer(noms, Synthese::Suite(7, 9), 1);
        Synthese::AjouterBruit(g_minute, 20, 7);
    }
    ReconnaisseurVoix reconnaisseur(gabarits, g_options.reglages);
    int decisions = 0;
    reconnaisseur.setSortie([&](const DecisionVoix &) { ++decisions; });
    const Instant origine = Horloge::now();
    for (auto _ : state) {
        for (size_t n = 0; n + Voix::Pas <= g_minute.audio.size(); n += Voix::Pas)
            reconnaisseur.Ecrire(g_minute.audio.data() + n, Voix::Pas, origine);
    }
    const double secondes = double(g_minute.audio.size()) / Voix::Frequence;
    state.counters["audio_s"] = secondes;
    benchmark::DoNotOptimize(decisions);
}
BENCHMARK(BM_Ecoute)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

Tableau g_tableau;

void AfficherLesCibles(const RapporteurDeCibles &rapport)
{
    Afficher(g_tableau);
    if (const auto *run = rapport.Resultat("BM_Ecoute")) {
        const double part = 100 * run->GetAdjustedCPUTime() / 1000 / (run->counters.at("audio_s"));
        AfficherCible(Texte("%.2f %% d'un cœur pour entendre en continu", part),
                      "moins de 5 %",
                      part < 5);
    }
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    std::vector<char *> restants;
    for (int i = 0; i < argc; ++i) {
        const char *a = argv[i];
        if (std::strcmp(a, "--rapide") == 0) {
            g_options.rapide = true;
        } else if (std::strncmp(a, "--voix=", 7) == 0) {
            g_options.voix.push_back(QString::fromUtf8(a + 7));
        } else if (std::strncmp(a, "--reglage=", 10) == 0) {
            const std::string texte(a + 10);
            const auto egal = texte.find('=');
            auto table = Reglages(g_options.reglages);
            const auto it = table.find(texte.substr(0, egal));
            if (egal == std::string::npos || it == table.end()) {
                std::fprintf(stderr, "réglage inconnu : %s\n", a);
                return 2;
            }
            const double v = std::atof(texte.c_str() + egal + 1);
            if (it->second.valeur)
                *it->second.valeur = float(v);
            else
                *it->second.entier = int(v);
        } else {
            restants.push_back(argv[i]);
        }
    }
    if (!Synthese::Disponible()) {
        std::printf("espeak-ng et sox sont nécessaires : rien n'est mesuré.\n");
        return 1;
    }
    QString erreur;
    if (!ChargerClic(&erreur) || !Mesurer(g_tableau, &erreur)) {
        std::printf("ÉCHEC : %s\n", qPrintable(erreur));
        return 1;
    }
    int n = int(restants.size());
    return LancerLesBancs(n, restants.data(), AfficherLesCibles);
}
