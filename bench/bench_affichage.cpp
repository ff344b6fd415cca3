// The redraw of one whole display, beside the blanking of its surface alone: the blanking
// writes every pixel once and is the floor that no redraw can go under.

#include "bench/banc.h"
#include "bench/rapport.h"

#include <QApplication>

namespace {

void BM_Blanchir(benchmark::State &state, Cas cas)
{
    BancDAffichage banc(cas);
    banc.e.DessinerAffichage(); // the surface as wide as this case's widest display
    for (auto _ : state) {
        banc.e.Blanchir();
        benchmark::ClobberMemory();
    }
    state.counters["largeur"] = banc.e.Surface().width();
    state.counters["hauteur"] = banc.e.Surface().height();
}

void BM_DessinerAffichage(benchmark::State &state, Cas cas)
{
    BancDAffichage banc(cas);
    banc.e.DessinerAffichage();
    for (auto _ : state) {
        banc.e.DessinerAffichage();
        benchmark::ClobberMemory();
    }
    state.counters["largeur"] = banc.e.Surface().width();
    state.counters["hauteur"] = banc.e.Surface().height();
}

// Medians of five repetitions: the machine is shared, and a median shrugs off a busy moment.
void Repeter(benchmark::internal::Benchmark *b)
{
    b->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true)->MinTime(0.2);
}

BENCHMARK_CAPTURE(BM_Blanchir, leger, Cas::leger)->Apply(Repeter);
BENCHMARK_CAPTURE(BM_DessinerAffichage, leger, Cas::leger)->Apply(Repeter);
BENCHMARK_CAPTURE(BM_Blanchir, lourd, Cas::lourd)->Apply(Repeter);
BENCHMARK_CAPTURE(BM_DessinerAffichage, lourd, Cas::lourd)->Apply(Repeter);

void AfficherLesCibles(const RapporteurDeCibles &r)
{
    const auto *blanchir = r.Resultat("BM_Blanchir/lourd");
    const auto *lourd = r.Resultat("BM_DessinerAffichage/lourd");
    const auto *blanchirLeger = r.Resultat("BM_Blanchir/leger");
    const auto *leger = r.Resultat("BM_DessinerAffichage/leger");
    std::printf("\n");
    if (blanchirLeger && leger) {
        std::printf("Affichage léger (1 noire, 100 %%) : %.0f µs, %.2f × le blanchiment de "
                    "sa surface %.0f × %.0f (%.0f µs)\n",
                    leger->GetAdjustedRealTime(),
                    leger->GetAdjustedRealTime() / blanchirLeger->GetAdjustedRealTime(),
                    r.Compteur("BM_Blanchir/leger", "largeur"),
                    r.Compteur("BM_Blanchir/leger", "hauteur"),
                    blanchirLeger->GetAdjustedRealTime());
    }
    if (!blanchir || !lourd)
        return;
    const double rapport = lourd->GetAdjustedRealTime() / blanchir->GetAdjustedRealTime();
    AfficherCible(Texte("Affichage le plus lourd (4 × 16 doubles croches, 200 %%, noms) : "
                        "%.2f × le blanchiment (%.0f µs contre %.0f µs sur %.0f × %.0f)",
                        rapport,
                        lourd->GetAdjustedRealTime(),
                        blanchir->GetAdjustedRealTime(),
                        r.Compteur("BM_Blanchir/lourd", "largeur"),
                        r.Compteur("BM_Blanchir/lourd", "hauteur")),
                  "au plus 3 × le blanchiment",
                  rapport <= 3.0);
    std::printf("Part d'une image à 60 Hz (16,7 ms) prise par l'affichage le plus lourd : "
                "%.1f %%\n",
                lourd->GetAdjustedRealTime() / 16667.0 * 100.0);
}

} // namespace

int main(int argc, char *argv[])
{
    PlateformeHorsEcran();
    QApplication app(argc, argv); // fonts and the window palette for the note names
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RapporteurDeCibles rapporteur;
    benchmark::RunSpecifiedBenchmarks(&rapporteur);
    AfficherLesCibles(rapporteur);
    benchmark::Shutdown();
    return 0;
}
