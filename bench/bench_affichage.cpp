// The redraw of one whole display, beside the blanking of its surface alone: the blanking
// writes every pixel once and is the floor that no redraw can go under.

#include "bench/banc.h"
#include "bench/rapport.h"
#include "engine/glyphes.h"

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

// Building the exercise and the first draw happen before the loop, so only the blanking is timed.
// The counters are read after it, from the surface that was blanked.
void BM_Blanchir(benchmark::State &state, Cas cas)
{
    BancDAffichage banc(cas);
    banc.e.DessinerAffichage(); // the surface as wide as this case's widest display
    for (auto _ : state) {
        banc.e.Blanchir();
        // Forces pending writes out to memory, so the compiler can't drop pixel writes that
        // nothing reads afterwards.
        benchmark::ClobberMemory();
    }
    state.counters["largeur"] = banc.e.Surface().width();
    state.counters["hauteur"] = banc.e.Surface().height();
}

void BM_DessinerAffichage(benchmark::State &state, Cas cas)
{
    BancDAffichage banc(cas);
    // One untimed redraw first, so that one-time work is not counted in the loop.
    banc.e.DessinerAffichage();
    for (auto _ : state) {
        banc.e.DessinerAffichage();
        benchmark::ClobberMemory();
    }
    state.counters["largeur"] = banc.e.Surface().width();
    state.counters["hauteur"] = banc.e.Surface().height();
}

// Taken by value because nth_element reorders its input. An even count gives the upper of the two
// middle values, not their mean: {4, 1, 3, 2} gives 3. An empty list gives 0.
double Mediane(std::vector<double> valeurs)
{
    if (valeurs.empty())
        return 0;
    std::nth_element(valeurs.begin(), valeurs.begin() + valeurs.size() / 2, valeurs.end());
    return valeurs[valeurs.size() / 2];
}

// The blanking and the whole redraw timed in turn, call by call: on a shared machine the load
// changes between two benchmarks, but hardly between two calls.
void BM_Rapport(benchmark::State &state, Cas cas)
{
    using Horloge = std::chrono::steady_clock;
    BancDAffichage banc(cas);
    banc.e.DessinerAffichage();
    std::vector<double> blanchiments;
    std::vector<double> affichages;
    // Room for every sample up front, so no reallocation disturbs memory between two timed calls.
    blanchiments.reserve(std::size_t(state.max_iterations));
    affichages.reserve(std::size_t(state.max_iterations));
    for (auto _ : state) {
        const auto t0 = Horloge::now();
        banc.e.Blanchir();
        benchmark::ClobberMemory();
        // This instant both ends the blanking and starts the redraw. The barrier must stay before
        // it, so that the blanking's writes are charged to the blanking.
        const auto t1 = Horloge::now();
        banc.e.DessinerAffichage();
        benchmark::ClobberMemory();
        const auto t2 = Horloge::now();
        // Stored after the last clock reading, so the bookkeeping falls in neither interval. The
        // double keeps fractions of a microsecond.
        blanchiments.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
        affichages.push_back(std::chrono::duration<double, std::micro>(t2 - t1).count());
    }
    const double blanchir = Mediane(blanchiments);
    const double affichage = Mediane(affichages);
    state.counters["blanchir_us"] = blanchir;
    state.counters["affichage_us"] = affichage;
    // A ratio of the two medians, not a median of per-call ratios: 240 µs over 100 µs gives 2.4.
    state.counters["rapport"] = affichage / blanchir;
    state.counters["largeur"] = banc.e.Surface().width();
    state.counters["hauteur"] = banc.e.Surface().height();
}

// The fixed count gives each median 3000 pairs of samples, however long a call takes.
BENCHMARK_CAPTURE(BM_Rapport, leger, Cas::leger)->Iterations(3000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Rapport, lourd, Cas::lourd)->Iterations(3000)->Unit(benchmark::kMicrosecond);

// Single painter operations on the heaviest display's surface, made as the redraw makes them:
// what each of its parts costs (64 note pictures, 64 names, 5 staff lines of 2 450 pixels).
enum class Operation { imageDeNote, nomDeNote, ligneDePortee, ligneDePorteeEnRectangle };

void BM_Operation(benchmark::State &state, Operation operation)
{
    BancDAffichage banc(Cas::lourd);
    banc.e.DessinerAffichage();
    QImage surface = banc.e.Surface(); // a copy: the exercise keeps its own
    // The painter stays open for the whole loop, so opening it is not part of an operation's cost.
    QPainter p(&surface);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(Qt::black, 1));
    const QImage &note = *banc.e.images.ImageDblCrocheh;
    const QString nom = QStringLiteral("Sol");
    const int longueur = banc.e.LongueurLigne;
    int i = 0;
    for (auto _ : state) {
        // The position moves at each turn so that the same pixels are not hit every time: x runs
        // from 100 to 2099, y through 150, 134, 118, 102 and 86. With i = 7, x is 107 and y is
        // 118.
        const int x = 100 + i % 2000;
        const int y = 150 - i % 5 * 16;
        ++i;
        switch (operation) {
        case Operation::imageDeNote:
            p.drawImage(x, 60, note);
            break;
        case Operation::nomDeNote:
            // The painter's state is set again for each name, so its cost counts as part of
            // drawing one.
            p.setBackgroundMode(Qt::OpaqueMode);
            p.setBackground(banc.e.fondDesNoms);
            p.setFont(DessinGlyphes::PoliceDesNoms());
            p.setPen(Qt::black);
            // drawText takes the baseline, so adding the ascent puts the top of the text at 180.
            p.drawText(x, 180 + p.fontMetrics().ascent(), nom);
            break;
        case Operation::ligneDePortee:
            p.drawLine(45, y, 45 + longueur, y);
            break;
        case Operation::ligneDePorteeEnRectangle:
            // One pixel wider than the length, because drawLine includes both ends: a length of 10
            // from 45 covers 45 to 55, which is 11 pixels.
            p.fillRect(45, y, longueur + 1, 1, Qt::black);
            break;
        }
    }
    state.counters["longueur"] = longueur;
}

// The second argument becomes the end of the benchmark's name, which AfficherLesCibles looks up as
// text; rename both together.
BENCHMARK_CAPTURE(BM_Operation, image_de_note, Operation::imageDeNote);
BENCHMARK_CAPTURE(BM_Operation, nom_de_note, Operation::nomDeNote);
BENCHMARK_CAPTURE(BM_Operation, ligne_de_portee, Operation::ligneDePortee);
BENCHMARK_CAPTURE(BM_Operation, ligne_en_rectangle, Operation::ligneDePorteeEnRectangle);

// Medians of five repetitions: the machine is shared, and a median shrugs off a busy moment.
void Repeter(benchmark::internal::Benchmark *b)
{
    // The minimum time applies to each repetition, and only the aggregates are reported, not the
    // single runs.
    b->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true)->MinTime(0.2);
}

BENCHMARK_CAPTURE(BM_Blanchir, leger, Cas::leger)->Apply(Repeter);
BENCHMARK_CAPTURE(BM_DessinerAffichage, leger, Cas::leger)->Apply(Repeter);
BENCHMARK_CAPTURE(BM_Blanchir, lourd, Cas::lourd)->Apply(Repeter);
BENCHMARK_CAPTURE(BM_DessinerAffichage, lourd, Cas::lourd)->Apply(Repeter);

void AfficherLesCibles(const RapporteurDeCibles &r)
{
    std::printf("\n");
    for (const Cas cas : {Cas::leger, Cas::lourd}) {
        const std::string nom = std::string("BM_Rapport/") + NomDuCas(cas);
        // A case without a result, as when a filter left it out, is skipped.
        if (!r.Resultat(nom))
            continue;
        const double rapport = r.Compteur(nom, "rapport");
        const double affichage = r.Compteur(nom, "affichage_us");
        const std::string figure
                = Texte("Affichage %s : %.0f µs, %.2f × le blanchiment de sa surface "
                        "%.0f × %.0f (%.0f µs), %.1f %% d'une image à 60 Hz",
                        cas == Cas::leger ? "léger (1 noire, 100 %)"
                                          : "le plus lourd (4 × 16 doubles croches, 200 %, noms)",
                        affichage,
                        rapport,
                        r.Compteur(nom, "largeur"),
                        r.Compteur(nom, "hauteur"),
                        r.Compteur(nom, "blanchir_us"),
                        affichage / 16667.0 * 100.0);
        // Only the heaviest case is held to a target; the light one is printed for information.
        if (cas == Cas::lourd)
            AfficherCible(figure, "au plus 3 × le blanchiment", rapport <= 3.0);
        else
            std::printf("%s\n", figure.c_str());
    }
    const auto *image = r.Resultat("BM_Operation/image_de_note");
    const auto *nom = r.Resultat("BM_Operation/nom_de_note");
    const auto *ligne = r.Resultat("BM_Operation/ligne_de_portee");
    const auto *rectangle = r.Resultat("BM_Operation/ligne_en_rectangle");
    // The line needs all four results. BM_Operation must keep the default unit, since the division
    // by 1000 turns nanoseconds into microseconds: 64 pictures at 500 ns each print as 32 µs.
    if (image && nom && ligne && rectangle) {
        // The benchmarks report nanoseconds.
        std::printf("Parts de l'affichage le plus lourd : 64 images de notes %.0f µs, 64 noms "
                    "%.0f µs, 5 lignes de portée %.0f µs (en rectangles d'un pixel : %.1f µs)\n",
                    64 * image->GetAdjustedRealTime() / 1000.0,
                    64 * nom->GetAdjustedRealTime() / 1000.0,
                    5 * ligne->GetAdjustedRealTime() / 1000.0,
                    5 * rectangle->GetAdjustedRealTime() / 1000.0);
    }
}

} // namespace

int main(int argc, char *argv[])
{
    // Must come before the QApplication, which reads the platform's name as it is built. A value
    // already set in the environment is kept.
    PlateformeHorsEcran();
    QApplication app(argc, argv); // fonts and the window palette for the note names
    return LancerLesBancs(argc, argv, AfficherLesCibles);
}
