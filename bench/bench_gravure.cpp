// One redraw of the heaviest display engraved to fill the control (4 bars of 4 sixteenths, names,
// every note marked, the wrong ones with their answer written), at 1920 × 1080 and 3840 × 2160,
// beside the same display drawn with the pictures of the 200 % zoom level and the same marks.
// The grand staff's heaviest (seven sharps and frequent accidentals on both staves, each at its
// widest range) beside the single staff's heaviest, which is seven sharps and frequent
// accidentals on one staff.

#include "bench/banc.h"
#include "bench/rapport.h"

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <vector>

namespace {

void Regler(Parametres &p)
{
    p.UseMetronome = false;
    p.LectureDecallee = false;
    p.AffNomNotes = true;
    p.Zoom = 200;
    p.NbMesuresParAff = 4;
    p.NbNotesParmesure = 4;
    p.MonTypeDeNotes = TypeDeNote::doublecroche;
    // "Do"3 to "Sol"6: ledger lines below the staff and above it.
    p.NoteBasse = 21;
    p.NoteHaute = 46;
}

// What a checked run leaves on a display: every note marked, one in three wrong with the answer
// given and the right name above it, the last one waiting.
void Marquer(Exercice &e)
{
    for (int i = 0; i < e.contenu.nb; ++i) {
        if (i == e.contenu.nb - 1) {
            e.Marquer(i, Marque::prochaine);
        } else if (i % 3 == 1) {
            e.Marquer(i, Marque::fausse);
            e.EcrireReponse(i, QStringLiteral("Fa"));
            e.EcrireReponse(i, QStringLiteral("Sol"), Marque::juste, 1);
        } else {
            e.Marquer(i, Marque::juste);
        }
    }
}

struct Banc
{
    // `adaptee` false: the zoom level's pictures on the surface the window gives them.
    Banc(bool adaptee,
         QSize zone,
         qreal dpr,
         bool marques = true,
         bool notation = false,
         bool piano = false)
        : m_marques(marques)
    {
        Regler(p);
        e.images.Creer();
        if (notation) {
            // Seven sharps and frequent accidentals: the most signs a display engraves.
            Extras x;
            x.Armure = 7;
            x.Alterations = NiveauAlterations::frequentes;
            if (piano) {
                // Four ledger lines each way on both staves.
                x.Cle = CleChoisie::piano;
                x.EtendueSol = {22, 46};
                x.EtendueFa = {24, 48};
            }
            e.setNotation(x);
        }
        e.setPorteeAdaptee(adaptee);
        if (adaptee)
            e.setTailleImage(zone.width(), zone.height(), dpr);
        else
            e.setTailleImage(1920, 301);
        e.Initialiser();
        e.Demarrer();
        e.DessinerAffichage();
        if (m_marques)
            Marquer(e);
    }

    // One redraw of the display with its marks. The pictures draw the bars and then tint them;
    // the engraved staff draws everything at once, each mark being a redraw.
    // Without marks, a new display composed and drawn, by either.
    void Redessiner(bool adaptee)
    {
        if (adaptee && m_marques) {
            e.Marquer(0, Marque::juste);
        } else {
            e.DessinerAffichage();
            if (m_marques)
                Marquer(e);
        }
    }

    bool m_marques = true;
    Parametres p;
    GenerateurSysteme generateur{20240517};
    Exercice e{p, generateur};
};

struct Taille
{
    QSize zone;
    qreal dpr;
    bool marques = true;
    bool notation = false;
};

void BM_Redessiner(benchmark::State &state, bool adaptee, Taille t)
{
    Banc banc(adaptee, t.zone, t.dpr, t.marques, t.notation);
    for (auto _ : state) {
        banc.Redessiner(adaptee);
        benchmark::ClobberMemory();
    }
    state.counters["largeur"] = banc.e.Surface().width();
    state.counters["hauteur"] = banc.e.Surface().height();
    state.counters["interligne"] = adaptee ? banc.e.Gravure().Interligne : banc.e.geo.Espacement;
}

// The first redraw at a new staff space, when every glyph is filled from its outline.
void BM_PremiereGravure(benchmark::State &state, Taille t)
{
    Parametres p;
    Regler(p);
    GenerateurSysteme generateur{20240517};
    Exercice e{p, generateur};
    e.images.Creer();
    e.setPorteeAdaptee(true);
    e.setTailleImage(t.zone.width(), t.zone.height(), t.dpr);
    e.Initialiser();
    e.Demarrer();
    e.DessinerAffichage();
    int i = 0;
    for (auto _ : state) {
        // One pixel more or less changes the staff space, so every print is made again.
        e.setTailleImage(t.zone.width() - (i % 2) * 40, t.zone.height() - (i % 2) * 40, t.dpr);
        ++i;
        benchmark::ClobberMemory();
    }
}

// Microseconds of processor time of the calling thread.
double TempsDuFil()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e6 + t.tv_nsec / 1e3;
}

double Mediane(std::vector<double> valeurs)
{
    if (valeurs.empty())
        return 0;
    std::nth_element(valeurs.begin(), valeurs.begin() + valeurs.size() / 2, valeurs.end());
    return valeurs[valeurs.size() / 2];
}

// The pictures and the engraving timed in turn, call by call, so that both see the same load.
void BM_CoteACote(benchmark::State &state, Taille t)
{
    using Horloge = std::chrono::steady_clock;
    Banc images(false, t.zone, t.dpr, t.marques);
    Banc gravure(true, t.zone, t.dpr, t.marques);
    std::vector<double> parImages, parGravure, cpuImages, cpuGravure;
    for (auto *v : {&parImages, &parGravure, &cpuImages, &cpuGravure})
        v->reserve(std::size_t(state.max_iterations));
    for (auto _ : state) {
        const auto t0 = Horloge::now();
        const double c0 = TempsDuFil();
        images.Redessiner(false);
        benchmark::ClobberMemory();
        const auto t1 = Horloge::now();
        const double c1 = TempsDuFil();
        gravure.Redessiner(true);
        benchmark::ClobberMemory();
        const auto t2 = Horloge::now();
        const double c2 = TempsDuFil();
        parImages.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
        parGravure.push_back(std::chrono::duration<double, std::micro>(t2 - t1).count());
        cpuImages.push_back(c1 - c0);
        cpuGravure.push_back(c2 - c1);
    }
    const double i = Mediane(parImages);
    const double g = Mediane(parGravure);
    state.counters["images_us"] = i;
    state.counters["gravure_us"] = g;
    state.counters["rapport"] = g / i;
    // The thread's own time: what the drawing costs, whatever the machine's other work.
    state.counters["images_cpu_us"] = Mediane(cpuImages);
    state.counters["gravure_cpu_us"] = Mediane(cpuGravure);
    state.counters["largeur"] = gravure.e.Surface().width();
    state.counters["hauteur"] = gravure.e.Surface().height();
    state.counters["interligne"] = gravure.e.Gravure().Interligne;
}

// The grand staff and the single staff, both at their heaviest, timed in turn.
void BM_GrandePortee(benchmark::State &state, Taille t)
{
    using Horloge = std::chrono::steady_clock;
    Banc simple(true, t.zone, t.dpr, true, true);
    Banc piano(true, t.zone, t.dpr, true, true, true);
    std::vector<double> parSimple, parPiano, cpuSimple, cpuPiano;
    for (auto *v : {&parSimple, &parPiano, &cpuSimple, &cpuPiano})
        v->reserve(std::size_t(state.max_iterations));
    for (auto _ : state) {
        const auto t0 = Horloge::now();
        const double c0 = TempsDuFil();
        simple.Redessiner(true);
        benchmark::ClobberMemory();
        const auto t1 = Horloge::now();
        const double c1 = TempsDuFil();
        piano.Redessiner(true);
        benchmark::ClobberMemory();
        const auto t2 = Horloge::now();
        const double c2 = TempsDuFil();
        parSimple.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
        parPiano.push_back(std::chrono::duration<double, std::micro>(t2 - t1).count());
        cpuSimple.push_back(c1 - c0);
        cpuPiano.push_back(c2 - c1);
    }
    const double s = Mediane(parSimple);
    const double g = Mediane(parPiano);
    state.counters["simple_us"] = s;
    state.counters["piano_us"] = g;
    state.counters["rapport"] = g / s;
    state.counters["simple_cpu_us"] = Mediane(cpuSimple);
    state.counters["piano_cpu_us"] = Mediane(cpuPiano);
    state.counters["entrees"] = piano.e.contenu.nb;
    state.counters["interligne"] = piano.e.Gravure().Interligne;
}

const Taille HD{QSize(1920, 1080), 1};
const Taille UHD{QSize(3840, 2160), 1};
const Taille UHDx2{QSize(1920, 1080), 2}; // the same pixels, a scale factor of 2
const Taille HDsansMarques{QSize(1920, 1080), 1, false};
const Taille HDNotation{QSize(1920, 1080), 1, true, true};
const Taille UHDNotation{QSize(3840, 2160), 1, true, true};
const Taille UHDsansMarques{QSize(3840, 2160), 1, false};

BENCHMARK_CAPTURE(BM_CoteACote, 1920x1080, HD)->Iterations(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_CoteACote, 3840x2160, UHD)->Iterations(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_CoteACote, 1920x1080_x2, UHDx2)
        ->Iterations(2000)
        ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_CoteACote, 1920x1080_sans_marques, HDsansMarques)
        ->Iterations(2000)
        ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_CoteACote, 3840x2160_sans_marques, UHDsansMarques)
        ->Iterations(2000)
        ->Unit(benchmark::kMicrosecond);

BENCHMARK_CAPTURE(BM_GrandePortee, 1920x1080, HDNotation)
        ->Iterations(2000)
        ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_GrandePortee, 3840x2160, UHDNotation)
        ->Iterations(2000)
        ->Unit(benchmark::kMicrosecond);

void Repeter(benchmark::internal::Benchmark *b)
{
    b->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true)->MinTime(0.2);
}

BENCHMARK_CAPTURE(BM_Redessiner, images_200, false, HD)->Apply(Repeter);
BENCHMARK_CAPTURE(BM_Redessiner, gravure_1920x1080, true, HD)->Apply(Repeter);
BENCHMARK_CAPTURE(BM_Redessiner, gravure_3840x2160, true, UHD)->Apply(Repeter);
BENCHMARK_CAPTURE(BM_Redessiner, gravure_1920x1080_7_dieses_alterations, true, HDNotation)
        ->Apply(Repeter);
BENCHMARK_CAPTURE(BM_Redessiner, gravure_3840x2160_7_dieses_alterations, true, UHDNotation)
        ->Apply(Repeter);
BENCHMARK_CAPTURE(BM_PremiereGravure, 3840x2160, UHD)->Apply(Repeter);

// The whole surface blanked, as a redraw did before it blanked only what it had inked.
void BM_BlanchirTout(benchmark::State &state, Taille t)
{
    Banc banc(true, t.zone, t.dpr, false);
    for (auto _ : state) {
        banc.e.Blanchir();
        benchmark::ClobberMemory();
    }
}
BENCHMARK_CAPTURE(BM_BlanchirTout, 3840x2160, UHD)->Apply(Repeter);

void AfficherLesCibles(const RapporteurDeCibles &r)
{
    std::printf("\n");
    for (const char *taille : {"1920x1080", "3840x2160"}) {
        const std::string nom = std::string("BM_GrandePortee/") + taille;
        if (!r.Resultat(nom))
            continue;
        const double rapport = r.Compteur(nom, "rapport");
        const std::string figure
                = Texte("Grande portée %s (interligne %.0f, %.0f entrées, 7 dièses, altérations "
                        "fréquentes, noms, marques) : %.0f µs, %.2f × la portée simple la plus "
                        "chargée (%.0f µs) ; temps du fil %.0f µs contre %.0f µs",
                        taille,
                        r.Compteur(nom, "interligne"),
                        r.Compteur(nom, "entrees"),
                        r.Compteur(nom, "piano_us"),
                        rapport,
                        r.Compteur(nom, "simple_us"),
                        r.Compteur(nom, "piano_cpu_us"),
                        r.Compteur(nom, "simple_cpu_us"));
        AfficherCible(figure, "au plus 3 × la portée simple la plus chargée", rapport <= 3.0);
    }
    for (const char *taille : {"1920x1080",
                               "3840x2160",
                               "1920x1080_x2",
                               "1920x1080_sans_marques",
                               "3840x2160_sans_marques"}) {
        const std::string nom = std::string("BM_CoteACote/") + taille;
        if (!r.Resultat(nom))
            continue;
        const double gravure = r.Compteur(nom, "gravure_us");
        const double rapport = r.Compteur(nom, "rapport");
        const std::string figure
                = Texte("Portée adaptée %s (%.0f × %.0f, interligne %.0f) : %.0f µs, "
                        "%.2f × les images à 200 %% (%.0f µs) ; temps du fil %.0f µs contre "
                        "%.0f µs",
                        taille,
                        r.Compteur(nom, "largeur"),
                        r.Compteur(nom, "hauteur"),
                        r.Compteur(nom, "interligne"),
                        gravure,
                        rapport,
                        r.Compteur(nom, "images_us"),
                        r.Compteur(nom, "gravure_cpu_us"),
                        r.Compteur(nom, "images_cpu_us"));
        const bool uhd = r.Compteur(nom, "largeur") >= 3840;
        AfficherCible(figure,
                      uhd ? "au plus 2 ms et 4 × les images" : "au plus 4 × les images",
                      rapport <= 4.0 && (!uhd || gravure <= 2000));
    }
}

} // namespace

int main(int argc, char *argv[])
{
    PlateformeHorsEcran();
    QApplication app(argc, argv);
    return LancerLesBancs(argc, argv, AfficherLesCibles);
}
