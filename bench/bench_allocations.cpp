// Counts the heap blocks that a display asks for. Two counters: a replaced global operator new
// for the C++ allocations, and malloc itself, since Qt's strings, lists and images call malloc
// directly and would escape operator new.

#include "bench/banc.h"
#include "bench/rapport.h"

#include <QApplication>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <link.h>
#include <malloc.h>
#include <new>
#include <vector>

extern "C" {
// These glibc entry points do the real work under the replacements below. Calling them by these
// names reaches the allocator without passing through the replaced malloc and free, which would
// otherwise call themselves.
void *__libc_malloc(size_t taille);
void *__libc_calloc(size_t nombre, size_t taille);
void *__libc_realloc(void *bloc, size_t taille);
void *__libc_memalign(size_t alignement, size_t taille);
void __libc_free(void *bloc);
}

namespace {

struct Compteurs
{
    std::atomic<long long> blocs{0};  // every block handed out: malloc, calloc, realloc, aligned
    std::atomic<long long> news{0};   // of which through operator new
    std::atomic<long long> octets{0}; // asked for
    // Net change in bytes while counting is on. It can go negative, because a block obtained
    // before counting began is still subtracted if it is freed during it.
    std::atomic<long long> vivants{0};
};

Compteurs compteurs;
// Both switches start off and need no run-time initialisation, so the hooks can already be called
// before main, when they only forward to the allocator.
std::atomic<bool> compter{false};
std::atomic<bool> tracer{false};
// Set while a hook is recording. backtrace may itself allocate, and without this flag that
// allocation would re-enter Noter and be counted. One flag per thread, so one thread's recording
// doesn't hide another's blocks.
thread_local bool dansUnCrochet = false;

// Where the allocations come from: the innermost function of this program on the stack, and
// the Qt function it called (null when the program's own code called the allocator itself).
struct Origine
{
    void *programme = nullptr;
    void *entreeQt = nullptr;
    // Zero also marks a free slot in the table, so a stored origin has at least one block.
    long long nombre = 0;
};
constexpr int NbOrigines = 1024;
Origine origines[NbOrigines]; // fixed: recording must not allocate
// The address range of this program's own code, the core library included (it is static).
quintptr debutDuProgramme = 0;
quintptr finDuProgramme = 0;

// Callback of dl_iterate_phdr. It keeps the bounds of the executable segment; returning non-zero
// stops the walk after the first object, so the shared libraries never overwrite the range.
int RelevePlages(dl_phdr_info *info, size_t, void *)
{
    // The program itself comes first, with an empty name.
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const auto &segment = info->dlpi_phdr[i];
        if (segment.p_type != PT_LOAD || !(segment.p_flags & PF_X))
            continue;
        // p_vaddr is relative to where the object was loaded, so dlpi_addr must be added before
        // comparing with run-time addresses.
        debutDuProgramme = info->dlpi_addr + segment.p_vaddr;
        finDuProgramme = debutDuProgramme + segment.p_memsz;
    }
    return 1;
}

bool DansLeProgramme(void *adresse)
{
    const auto a = reinterpret_cast<quintptr>(adresse);
    // The end is exclusive. Until main has filled the bounds both are 0, and no address matches.
    return a >= debutDuProgramme && a < finDuProgramme;
}

// Finds which call in the program led to this block, then adds one to that origin's slot. It runs
// from Noter with dansUnCrochet set, which its call to backtrace relies on.
void NoterOrigine(void *appelant)
{
    Origine o;
    if (DansLeProgramme(appelant)) {
        o.programme = appelant;
    } else {
        void *pile[64];
        const int n = backtrace(pile, 64);
        int i = 0;
        // Skips the frames of the hooks themselves: the search for the program starts beyond the
        // allocator's caller. If that address isn't on the stack, i reaches n, the next loop does
        // nothing and only entreeQt is known.
        while (i < n && pile[i] != appelant)
            ++i;
        o.entreeQt = appelant; // when no frame of the program shows up
        for (++i; i < n; ++i) {
            if (DansLeProgramme(pile[i])) {
                o.programme = pile[i];
                // The frame just inside the program's is the library function it called. With
                // frames appelant, B, P, where only P is in the program, programme is P and
                // entreeQt is B.
                o.entreeQt = pile[i - 1];
                break;
            }
        }
    }
    // Open addressing: the pair of addresses gives the first slot, and a collision moves on to the
    // next, wrapping round at the end. Once all 1024 slots hold other pairs, a new pair is dropped
    // without being recorded.
    const auto h = (reinterpret_cast<quintptr>(o.programme) * 31
                    + reinterpret_cast<quintptr>(o.entreeQt))
                   % NbOrigines;
    for (int k = 0; k < NbOrigines; ++k) {
        Origine &case_ = origines[(h + k) % NbOrigines];
        if (case_.nombre == 0) {
            // Copies the addresses with nombre still 0; the increment below then makes it 1, as it
            // does for a pair already present.
            case_ = o;
        } else if (case_.programme != o.programme || case_.entreeQt != o.entreeQt) {
            continue;
        }
        ++case_.nombre;
        return;
    }
}

// Common path of every allocation hook. A failed allocation, counting switched off or a nested
// call leaves the counters alone.
void Noter(void *bloc, void *appelant, bool parNew)
{
    if (!bloc || !compter.load(std::memory_order_relaxed) || dansUnCrochet)
        return;
    dansUnCrochet = true;
    // This is the block's usable size, which may exceed the request. NoterLiberation needs only
    // the pointer to get a size by the same measure, so an allocation and its release cancel out
    // in vivants.
    const auto taille = static_cast<long long>(malloc_usable_size(bloc));
    ++compteurs.blocs;
    compteurs.news += parNew ? 1 : 0;
    compteurs.octets += taille;
    compteurs.vivants += taille;
    if (tracer.load(std::memory_order_relaxed))
        NoterOrigine(appelant);
    dansUnCrochet = false;
}

void NoterLiberation(void *bloc)
{
    if (bloc && compter.load(std::memory_order_relaxed) && !dansUnCrochet)
        compteurs.vivants -= static_cast<long long>(malloc_usable_size(bloc));
}

} // namespace

extern "C" {

// Kept out of line so that __builtin_return_address(0) is the address in the code that called
// malloc; NoterOrigine looks for that address on the stack. The hooks below do the same.
__attribute__((noinline)) void *malloc(size_t taille)
{
    void *bloc = __libc_malloc(taille);
    Noter(bloc, __builtin_return_address(0), false);
    return bloc;
}

__attribute__((noinline)) void *calloc(size_t nombre, size_t taille)
{
    void *bloc = __libc_calloc(nombre, taille);
    Noter(bloc, __builtin_return_address(0), false);
    return bloc;
}

__attribute__((noinline)) void *realloc(void *ancien, size_t taille)
{
    // The old block must be measured before the call, since afterwards it may have been freed. A
    // resize thus counts as one more block in blocs, even in place, while vivants moves only by
    // the difference: growing from 100 to 300 usable bytes adds 200.
    NoterLiberation(ancien);
    void *bloc = __libc_realloc(ancien, taille);
    Noter(bloc, __builtin_return_address(0), false);
    return bloc;
}

__attribute__((noinline)) void *memalign(size_t alignement, size_t taille)
{
    void *bloc = __libc_memalign(alignement, taille);
    Noter(bloc, __builtin_return_address(0), false);
    return bloc;
}

__attribute__((noinline)) void *aligned_alloc(size_t alignement, size_t taille)
{
    void *bloc = __libc_memalign(alignement, taille);
    Noter(bloc, __builtin_return_address(0), false);
    return bloc;
}

__attribute__((noinline)) int posix_memalign(void **resultat, size_t alignement, size_t taille)
{
    void *bloc = __libc_memalign(alignement, taille);
    // This function reports failure through its return value, and the caller's pointer is written
    // only on success.
    if (!bloc)
        return ENOMEM;
    Noter(bloc, __builtin_return_address(0), false);
    *resultat = bloc;
    return 0;
}

void free(void *bloc)
{
    // The size has to be read while the block still exists, so before it is released.
    NoterLiberation(bloc);
    __libc_free(bloc);
}

} // extern "C"

namespace {

__attribute__((always_inline)) inline void *Nouveau(size_t taille, void *appelant)
{
    // Goes straight to __libc_malloc, as the replaced malloc would count the block a second time,
    // without parNew. A request for 0 bytes becomes 1, because operator new must return a non-null
    // pointer.
    void *bloc = __libc_malloc(taille ? taille : 1);
    if (!bloc)
        throw std::bad_alloc();
    Noter(bloc, appelant, true);
    return bloc;
}

} // namespace

__attribute__((noinline)) void *operator new(size_t taille)
{
    return Nouveau(taille, __builtin_return_address(0));
}

__attribute__((noinline)) void *operator new[](size_t taille)
{
    return Nouveau(taille, __builtin_return_address(0));
}

__attribute__((noinline)) void *operator new(size_t taille, const std::nothrow_t &) noexcept
{
    // On failure the null pointer goes back to the caller instead of an exception, and Noter
    // ignores it.
    void *bloc = __libc_malloc(taille ? taille : 1);
    Noter(bloc, __builtin_return_address(0), true);
    return bloc;
}

__attribute__((noinline)) void *operator new[](size_t taille, const std::nothrow_t &) noexcept
{
    void *bloc = __libc_malloc(taille ? taille : 1);
    Noter(bloc, __builtin_return_address(0), true);
    return bloc;
}

void operator delete(void *bloc) noexcept
{
    // Passes through the replaced free, which updates vivants, so the delete operators need no
    // counting of their own.
    free(bloc);
}

void operator delete[](void *bloc) noexcept
{
    free(bloc);
}

void operator delete(void *bloc, size_t) noexcept
{
    free(bloc);
}

void operator delete[](void *bloc, size_t) noexcept
{
    free(bloc);
}

namespace {

struct Releve
{
    long long blocs = 0;
    long long news = 0;
    long long octets = 0;
    long long vivants = 0;
};

// Reads the four counters one after another, not as a single snapshot, so the figures agree with
// each other only while counting is off, as at both calls in BM_Allocations.
Releve Lire()
{
    return {compteurs.blocs, compteurs.news, compteurs.octets, compteurs.vivants};
}

// Counts over state.range(0) displays, after a few that fill Qt's caches (glyphs, fonts).
void BM_Allocations(benchmark::State &state, Cas cas)
{
    BancDAffichage banc(cas);
    for (int i = 0; i < 20; ++i)
        banc.e.DessinerAffichage();
    const long long nombre = state.range(0);
    Releve avant;
    Releve apres;
    for (auto _ : state) {
        // The counters are never reset: each figure is the difference between two readings, taken
        // just outside the counted stretch.
        avant = Lire();
        compter = true;
        for (long long i = 0; i < nombre; ++i)
            banc.e.DessinerAffichage();
        compter = false;
        apres = Lire();
    }
    const double n = double(nombre);
    state.counters["blocs/aff"] = double(apres.blocs - avant.blocs) / n;
    state.counters["new/aff"] = double(apres.news - avant.news) / n;
    state.counters["octets/aff"] = double(apres.octets - avant.octets) / n;
    // Left as a total, not divided by n, so that AfficherLesCibles can see whether it grows
    // between 1,000 and 10,000 displays.
    state.counters["vivants"] = double(apres.vivants - avant.vivants);
}

BENCHMARK_CAPTURE(BM_Allocations, leger, Cas::leger)
        ->Arg(1000)
        ->Arg(10000)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Allocations, lourd, Cas::lourd)
        ->Arg(1000)
        ->Arg(10000)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);

// Turns a code address into a readable name for the table, with a stand-alone text for a null
// address and a fallback when no symbol is found.
std::string Symbole(void *adresse)
{
    if (!adresse)
        return "(l'allocateur, directement)";
    Dl_info info{};
    // A return address points after its call: step back into the calling instruction.
    void *dedans = static_cast<char *>(adresse) - 1;
    if (!dladdr(dedans, &info))
        return "?";
    if (!info.dli_sname) {
        const std::string bibliotheque = info.dli_fname ? info.dli_fname : "?";
        // Keeps only the file name. Without a slash, npos + 1 wraps to 0 and the whole name stays.
        return "(fonction interne de " + bibliotheque.substr(bibliotheque.find_last_of('/') + 1)
               + ")";
    }
    int etat = 0;
    // Fails on a name that isn't mangled, such as a C function's, which is then kept as it is. The
    // buffer it returns comes from malloc and belongs to the caller, hence the free below.
    char *lisible = abi::__cxa_demangle(info.dli_sname, nullptr, nullptr, &etat);
    std::string nom = etat == 0 && lisible ? lisible : info.dli_sname;
    std::free(lisible);
    if (nom.size() > 70)
        nom = nom.substr(0, 67) + "...";
    return nom;
}

// A Qt value object that the program builds itself (a pen, a brush from a colour, a string)
// allocates on the program's behalf. The painter's own work (its construction, its state, the
// text layout inside drawText) allocates on Qt's.
bool ConstruitParLeProgramme(const Origine &o)
{
    if (!o.entreeQt)
        return true;
    const std::string nom = Symbole(o.entreeQt);
    // Recognises a constructor by its name. In "QPen::QPen(QColor const&)" the parenthesis is at
    // 10 and the "::" before it at 4, so classe and methode are both "QPen" and the result is
    // true. "QPainter::drawText(...)" fails because the two differ.
    const auto parenthese = nom.find('(');
    if (parenthese == std::string::npos)
        return false;
    const auto deuxPoints = nom.rfind("::", parenthese);
    if (deuxPoints == std::string::npos || deuxPoints == 0)
        return false;
    // Drops any enclosing scope: "A::B::B(int)" gives the class "B". The test for 0 above keeps
    // deuxPoints - 1 from wrapping round.
    const auto avant = nom.rfind("::", deuxPoints - 1);
    const auto debut = avant == std::string::npos ? 0 : avant + 2;
    const std::string classe = nom.substr(debut, deuxPoints - debut);
    const std::string methode = nom.substr(deuxPoints + 2, parenthese - deuxPoints - 2);
    return methode == classe && classe != "QPainter";
}

// Blocks per display from the program's own code, light case first, then heavy. BM_Origines fills
// it and AfficherLesCibles reads it; -1 means that the case hasn't run.
double propresParAffichage[2] = {-1, -1};

void BM_Origines(benchmark::State &state, Cas cas)
{
    BancDAffichage banc(cas);
    for (int i = 0; i < 20; ++i)
        banc.e.DessinerAffichage();
    constexpr int Nombre = 100;
    // The table is shared by both cases, so the previous one's origins must go first.
    for (Origine &o : origines)
        o = {};
    for (auto _ : state) {
        // Tracing goes on before counting and off after it, so every block counted here also
        // reaches NoterOrigine.
        tracer = true;
        compter = true;
        for (int i = 0; i < Nombre; ++i)
            banc.e.DessinerAffichage();
        compter = false;
        tracer = false;
    }
    // Several call sites within one function make one line.
    struct Ligne
    {
        std::string entree;
        std::string programme;
        bool propre = false;
        long long nombre = 0;
    };
    std::vector<Ligne> lignes;
    for (const Origine &o : origines) {
        if (o.nombre == 0)
            continue;
        // Names are resolved only now that counting is off, so the strings built here don't enter
        // the figures.
        Ligne l{Symbole(o.entreeQt), Symbole(o.programme), ConstruitParLeProgramme(o), o.nombre};
        // Merging keeps the first line's propre, which is enough: it depends only on the Qt entry,
        // and equal entry names give equal answers.
        const auto meme = std::find_if(lignes.begin(), lignes.end(), [&](const Ligne &autre) {
            return autre.entree == l.entree && autre.programme == l.programme;
        });
        if (meme == lignes.end())
            lignes.push_back(l);
        else
            meme->nombre += l.nombre;
    }
    std::sort(lignes.begin(), lignes.end(), [](const Ligne &a, const Ligne &b) {
        return a.nombre > b.nombre;
    });
    double propres = 0;
    std::printf("\nOrigine des blocs, affichage %s (par affichage, moyenne de %d) :\n",
                NomDuCas(cas),
                Nombre);
    for (const Ligne &l : lignes) {
        // 250 blocks over the 100 displays add 2.5, and only lines attributed to the program
        // count.
        propres += l.propre ? double(l.nombre) / Nombre : 0;
        std::printf("  %7.2f  %-9s %s\n                     appelé par %s\n",
                    double(l.nombre) / Nombre,
                    l.propre ? "programme" : "Qt",
                    l.entree.c_str(),
                    l.programme.c_str());
    }
    std::fflush(stdout);
    propresParAffichage[cas == Cas::leger ? 0 : 1] = propres;
    state.counters["propres/aff"] = propres;
}

BENCHMARK_CAPTURE(BM_Origines, leger, Cas::leger)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Origines, lourd, Cas::lourd)->Iterations(1)->Unit(benchmark::kMillisecond);

void AfficherLesCibles(const RapporteurDeCibles &r)
{
    std::printf("\n");
    for (const char *cas : {"leger", "lourd"}) {
        const std::string base = std::string("BM_Allocations/") + cas;
        const std::string mille = base + "/1000";
        const std::string dixMille = base + "/10000";
        // The growth check compares the two sizes, so a case lacking either result is left out.
        if (!r.Resultat(mille) || !r.Resultat(dixMille))
            continue;
        // Block counts may differ by 1% plus 0.01: with 2.00 per display over 1,000, up to 2.03
        // passes over 10,000.
        const double b1 = r.Compteur(mille, "blocs/aff");
        const double b10 = r.Compteur(dixMille, "blocs/aff");
        // The longer run may keep at most 1,024 bytes more than the shorter. One byte kept per
        // display would give 1,000 then 10,000, well over the limit of 2,024.
        const double v1 = r.Compteur(mille, "vivants");
        const double v10 = r.Compteur(dixMille, "vivants");
        std::printf("Affichage %s : %.2f blocs par affichage sur 1 000, %.2f sur 10 000 "
                    "(dont par operator new : %.2f), %.0f octets demandés par affichage\n",
                    cas,
                    b1,
                    b10,
                    r.Compteur(dixMille, "new/aff"),
                    r.Compteur(dixMille, "octets/aff"));
        // Growth would show as more blocks per display, or as live bytes kept in proportion.
        AfficherCible(Texte("Affichage %s : octets restés alloués %+.0f après 1 000 affichages, "
                            "%+.0f après 10 000 ; blocs par affichage %.2f puis %.2f",
                            cas,
                            v1,
                            v10,
                            b1,
                            b10),
                      "aucune croissance avec le nombre d'affichages",
                      v10 <= v1 + 1024 && b10 <= b1 * 1.01 + 0.01);
    }
    for (const Cas cas : {Cas::leger, Cas::lourd}) {
        const double propres = propresParAffichage[cas == Cas::leger ? 0 : 1];
        if (propres < 0)
            continue;
        AfficherCible(Texte("Blocs alloués par le code du programme, affichage %s : %.2f par "
                            "affichage",
                            NomDuCas(cas),
                            propres),
                      "0",
                      propres == 0);
    }
}

} // namespace

int main(int argc, char *argv[])
{
    // Must come before any traced display: with the range still empty, DansLeProgramme would
    // attribute nothing to the program.
    dl_iterate_phdr(RelevePlages, nullptr);

    PlateformeHorsEcran();
    QApplication app(argc, argv);
    return LancerLesBancs(argc, argv, AfficherLesCibles);
}
