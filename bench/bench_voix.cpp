// Names spoken aloud, on synthetic French voices: each voice is enrolled with three takes, then
// heard at other speeds and pitches, one name at a time and at 1, 2 and 4 names a second,
// clean, with the metronome's clicks and with white noise. Then in rooms: sox's reverberation
// of 0.3, 0.6 and 1.0 s, each with and without pink noise, at 1, 2 and 3 names a second, on the
// voices the settings were tuned on and on voices held out from the tuning, each on rows of
// their own. Then names said with their accidental ("fa dièse", "si bémol"), "dièse" and "bémol"
// alone among them, on a display with altered notes, in three of those rooms. Prints the tables,
// the latency from a word's end to its answer, and the share of one core that hearing takes.
//   bench_voix [--rapide] [--salles] [--salle=N …] [--ensemble=0] [--voix=fr+m3] [--cache=DIR]
//              [--alterees] [--reglage=nom=valeur …] [--trace[=tout]] [Google Benchmark options]
// --salles measures the rooms alone, --salle=N only the room N (0 to 7); --ensemble=0 the rooms
// on the tuned voices alone (1: the held-out ones); --voix replaces both sets of voices; --cache
// keeps the rooms' sounds in DIR for the next runs; --trace writes every word of the rooms not
// heard right, and every answer too many, on the standard error (=tout: every word); --alterees
// measures the names with accidentals alone.

#include "rapport.h"

#include "inputs/voixsynthese.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDir>
#include <QFile>

#include <cstdio>
#include <cstring>
#include <map>
#include <optional>

namespace {

// Exactly one of the two pointers is set in each entry of the table below, and it points into the
// ReglagesVoix given to Reglages. main writes through valeur when it is not null and through
// entier otherwise, so an entry with both null would crash there.
struct Reglage
{
    float *valeur = nullptr;
    int *entier = nullptr;
};

// The names that --reglage accepts, each tied to the address of its field in r. The entries alias
// r: writing through one changes r itself, and the table must not outlive it.
std::map<std::string, Reglage> Reglages(ReglagesVoix &r)
{
    // A single pointer in the braces fills valeur, for a float. An integer setting needs the
    // leading nullptr so that its address lands in entier.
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
            {"distanceMax", {&r.distanceMax}},
            {"margeEcho", {&r.margeEcho}},
            {"margeMot", {&r.margeMot}},
            {"coutEcho", {&r.coutEcho}},
            {"poidsVitesse", {&r.poidsVitesse}},
            {"vitesseLibre", {&r.vitesseLibre}},
            {"poidsNiveau", {&r.poidsNiveau}},
            {"niveauLibre", {&r.niveauLibre}},
            {"sousLeDernierEcho", {&r.sousLeDernierEcho}},
            {"exigenceEcho", {&r.exigenceEcho}},
            {"partRythme", {&r.partRythme}},
            {"tramesRythme", {nullptr, &r.tramesRythme}},
            {"tramesMinRythme", {nullptr, &r.tramesMinRythme}}};
}

using Reglage3 = Synthese::Reglage;

// Names heard at settings other than the takes', faster for four names a second.
constexpr std::array<Reglage3, 2> Essais = {{{122, 36}, {182, 66}}};
// Taken instead of Essais when the rhythm is 4 names a second or more, which in Rythmes is the
// last row alone.
constexpr std::array<Reglage3, 2> EssaisRapides = {{{165, 38}, {190, 64}}};

// The voices the recogniser's settings were tuned on, and voices that never served to tune them.
const char *const Voix7[] = {"fr+m1", "fr+m3", "fr+m6", "fr+f2", "fr+f4", "fr-be+m2", "fr-ch+f5"};
// With --rapide the list is cut to its first three names, so the order decides which voices a
// quick run hears.
const char *const VoixALEcart[] = {"fr+m2",
                                   "fr+m4",
                                   "fr+m5",
                                   "fr+m7",
                                   "fr+m8",
                                   "fr+f1",
                                   "fr+f3",
                                   "fr-be+f5",
                                   "fr-ch+m1",
                                   "fr+klatt",
                                   "fr+Andrea",
                                   "fr+steph"};

// The values index both NomsConditions and the columns of Tableau, so a new condition goes before
// nbConditions and needs its label at the same place. clics and clicsSansPorte mix in the same
// clicks; they differ in the flag that Mesurer passes to Ecouter.
enum Condition { propre, clics, clicsSansPorte, bruit, nbConditions };
const char *const NomsConditions[] = {"propre", "clics", "clics sans porte", "bruit 20 dB"};
// 0 stands for names said one at a time. The four entries are the rows of Tableau and pair with
// NomsRythmes; the loops in Mesurer and Afficher count to a literal 4, and Afficher picks the goal
// of the last row by its index, so a change here touches those places too.
const double Rythmes[] = {0, 1, 2, 4};
const char *const NomsRythmes[] = {"isolés", "1/s", "2/s", "4/s"};

// Filled by main from the command line before anything is measured, then read by the measures, the
// benchmark and the display through g_options.
struct Options
{
    bool rapide = false;
    bool sallesSeules = false;
    QString cache;           // where the rooms' sounds are kept between runs, when given
    std::vector<int> salles; // the rooms measured; empty: all
    std::vector<QString> voix;
    int ensemble = -1;      // the rooms on this set of voices alone (0 tuned, 1 held out); -1: both
    bool trace = false;     // every word not heard right in the rooms, on the standard error
    bool traceTout = false; // and the right ones
    bool altereesSeules = false;
    ReglagesVoix reglages;
};

Options g_options;
std::vector<float> g_clic;
// Built by the first call of BM_Ecoute and kept for its later calls.
Synthese::Enregistrement g_minute; // for the CPU share

// The click is read whatever the mode, since main calls this first; an unreadable file therefore
// stops a run of the rooms alone as well. Empty samples are the sign of failure, and erreur is
// written in that case alone.
bool ChargerClic(QString *erreur)
{
    g_clic = Synthese::LireA16kHz(
            QStringLiteral(PORTELECTEUR_SOURCES "/resources/sons/SonMetronome0.wav"));
    if (g_clic.empty())
        *erreur = QStringLiteral("sox cannot read the metronome's click");
    return !g_clic.empty();
}

// One tally per rhythm (row, as in Rythmes) and condition (column, as in Condition), summed over
// the voices and over the two settings of each rhythm.
struct Tableau
{
    Synthese::Bilan cases[4][nbConditions];
};

// Each voice is enrolled once from its dry takes, then heard in 4 rhythms, 2 settings and 4
// conditions, which makes 32 recordings a voice. The first failure returns false with erreur set
// and leaves the table partly filled, so the caller must not print it.
bool Mesurer(Tableau &tableau, QString *erreur)
{
    std::vector<QString> voix = g_options.voix;
    if (voix.empty()) {
        for (const char *v : Voix7)
            voix.push_back(QString::fromLatin1(v));
        // The cut applies to the built-in list; voices named with --voix are all heard, even with
        // --rapide.
        if (g_options.rapide)
            voix.resize(2);
    }
    // A counter rather than a random source, so that two runs with the same voices compose the
    // same recordings. Each recording takes one value: the first voice uses 1 to 32 and the second
    // starts at 33. Adding a condition or a rhythm shifts the seeds of everything after it.
    unsigned graine = 1;
    for (const QString &v : voix) {
        std::vector<Synthese::Noms> prises;
        if (!Synthese::DireLesPrises(v, prises, erreur))
            return false;
        // Any complaint from the enrolment ends the whole measure, since a voice with missing
        // templates would pull the percentages down for a reason other than the recogniser.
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
                    // The names are said once per setting and composed anew for each condition,
                    // each time with its own seed, so the conditions of a row differ in their
                    // sequences too and not just in what is mixed in.
                    Synthese::Enregistrement e
                            = Synthese::Composer(noms, Synthese::Suite(graine++), Rythmes[r]);
                    if (c == clics || c == clicsSansPorte)
                        Synthese::AjouterClics(e, g_clic, 0.25, 6);
                    // graine has already moved on here, so the noise takes the seed after the one
                    // that drew the sequence: for the very first setting the sequences use 1 to 4
                    // and the noise uses 5.
                    if (c == bruit)
                        Synthese::AjouterBruit(e, 20, graine);
                    // A new recogniser for each recording, so that nothing it adapted to in one
                    // condition carries over to the next. The templates are shared.
                    ReconnaisseurVoix reconnaisseur(gabarits, g_options.reglages);
                    // The last argument is true for clics alone. With clicsSansPorte the clicks
                    // are in the sound but Ecouter is not told so, which shows what that flag
                    // brings.
                    tableau.cases[r][c].Ajouter(Synthese::Ecouter(reconnaisseur, e, c == clics));
                }
            }
        }
        // Progress goes to the standard error, which leaves the standard output to the tables.
        std::fprintf(stderr, "voix %s entendue\n", qPrintable(v));
    }
    return true;
}

// A percentage, 0 when there is nothing to divide by: Part(1, 200) is 0.5 and Part(0, 0) is 0. An
// empty tally thus reads as 0 % right, not as a success, and callers that may meet one skip it
// first.
double Part(int n, int sur)
{
    return sur > 0 ? 100.0 * n / sur : 0;
}

// Prints one row per rhythm and condition, then the goals. The row of clicsSansPorte is shown for
// comparison but enters neither the totals nor the worst case, so it cannot make a goal fail.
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
        // Starts at the highest possible percentage and keeps the lowest of the three conditions
        // that count. One poor condition fails its rhythm even when the average would pass.
        double pire = 100;
        for (int c = 0; c < nbConditions; ++c) {
            if (c != clicsSansPorte)
                pire = std::min(pire, Part(t.cases[r][c].justes, t.cases[r][c].Mots()));
        }
        // Row 3 is 4 names a second and has the looser goal of 97 %; the other three must reach 99
        // %.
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
    // The median of the pooled latencies, not a mean of the medians in the rows, so a cell with
    // more answers weighs more.
    const double latence = Synthese::Mediane(tout.latences);
    AfficherCible(Texte("latence médiane %.0f ms de la fin du mot à la réponse", latence),
                  "moins de 100 ms",
                  latence < 100);
}

// Rooms: takes said in the room where the learner practises, as « Ma voix… » offers.
struct Salle
{
    const char *nom;
    int reverberance; // sox's reverb; 0: no reverberation
    bool bruit;       // pink noise 20 dB under the voice
};
// The position in this table is the N of --salle=N, the number in the names of the cached files
// and the value listed in SallesAlterees. After a reordering or a changed entry, an old cache
// would give the sounds of another room: add rooms at the end, or empty the cache.
const Salle Salles[] = {{"sèche", 0, false},
                        {"sèche, bruit", 0, true},
                        {"0,3 s", 13, false},
                        {"0,3 s, bruit", 13, true},
                        {"0,6 s", 29, false},
                        {"0,6 s, bruit", 29, true},
                        {"1,0 s", 42, false},
                        {"1,0 s, bruit", 42, true}};
constexpr int NbSalles = int(std::size(Salles));
// The cached files are named by the position in this table, not by the rhythm itself, and the same
// holds for Variantes. Changing a value while keeping the cache would go on measuring the old
// sounds under the new label.
const double RythmesSalles[] = {1, 2, 3};
constexpr int NbRythmesSalles = 3;
// Said faster and slower (-20 % to +30 %) and higher and lower (±10) than the takes.
constexpr std::array<Reglage3, 3> Variantes = {{{120, 40}, {150, 60}, {195, 45}}};
// The length of the whole recording, the opening name included. Each voice adds 20 / 60, a third
// of a minute, to the time of its room.
constexpr double SecondesDeCalme = 20; // the room alone, for answers out of nothing

// Indexed by set of voices (0 tuned, 1 held out), then by room as in Salles, then by rhythm as in
// RythmesSalles. What was not measured keeps zero words and zero minutes, and AfficherSalles
// relies on that to leave it out.
struct Salles2
{
    Synthese::Bilan cases[2][NbSalles][NbRythmesSalles];
    double minutes[2][NbSalles][NbRythmesSalles] = {}; // of sound heard
    // Kept apart from cases, because these recordings count no names: they add to the answers per
    // minute of a room but not to its percentages.
    int calmeSurs[2][NbSalles] = {};                   // answers given in the room alone
    double minutesCalme[2][NbSalles] = {};
};

// A recording as made before, from the cache; false when it is not there.
bool Relire(const QString &nom, Synthese::Enregistrement &e)
{
    // Without --cache nothing is found, so the callers make each sound again; Garder returns early
    // on the same test.
    if (g_options.cache.isEmpty())
        return false;
    QFile f(g_options.cache + QLatin1Char('/') + nom);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    QDataStream flux(&f);
    quint32 nbMots = 0;
    quint32 nbEchantillons = 0;
    // The order and widths must mirror Garder: two 32-bit counts, then for each word its name and
    // its two positions, then the samples. The counts come first because they size both vectors
    // before these are filled.
    flux >> nbMots >> nbEchantillons;
    e.mots.resize(nbMots);
    for (Synthese::MotPlace &m : e.mots) {
        qint32 n = 0;
        flux >> n >> m.debut >> m.fin;
        m.nom = n;
    }
    e.audio.resize(nbEchantillons);
    // The samples are copied as raw bytes, outside QDataStream's own encoding, so they are in the
    // byte order of the machine that wrote them. A cache is meant for the same kind of machine.
    flux.readRawData(reinterpret_cast<char *>(e.audio.data()), int(nbEchantillons * sizeof(float)));
    return flux.status() == QDataStream::Ok;
}

// Writes what Relire reads, replacing any file of that name. A file that cannot be opened is no
// error: the run goes on with the sound in memory, and the next run makes it again. The file holds
// no trace of how the sound was made, so the name must tell apart whatever shapes it.
void Garder(const QString &nom, const Synthese::Enregistrement &e)
{
    if (g_options.cache.isEmpty())
        return;
    QDir().mkpath(g_options.cache);
    QFile f(g_options.cache + QLatin1Char('/') + nom);
    if (!f.open(QIODevice::WriteOnly))
        return;
    QDataStream flux(&f);
    flux << quint32(e.mots.size()) << quint32(e.audio.size());
    for (const Synthese::MotPlace &m : e.mots)
        flux << qint32(m.nom) << m.debut << m.fin;
    flux.writeRawData(reinterpret_cast<const char *>(e.audio.data()),
                      int(e.audio.size() * sizeof(float)));
}

// Unpacks the room for the function of the same name in Synthese. The recording is changed in
// place, so callers that keep it in the cache do so after this step.
bool DansLaSalle(Synthese::Enregistrement &e, const Salle &salle, unsigned graine, QString *erreur)
{
    return Synthese::DansLaSalle(e, salle.reverberance, salle.bruit, graine, erreur);
}

// The voices of one set, tuned (0) or held out (1), unless --voix names others.
std::vector<QString> VoixDeLEnsemble(int ensemble)
{
    // Voices given with --voix serve for both sets, so unless --ensemble picks one they are
    // measured twice, once under each label.
    std::vector<QString> voix = g_options.voix;
    if (voix.empty()) {
        if (ensemble == 0) {
            for (const char *v : Voix7)
                voix.push_back(QString::fromLatin1(v));
        } else {
            for (const char *v : VoixALEcart)
                voix.push_back(QString::fromLatin1(v));
        }
        // As in Mesurer, --rapide shortens the built-in lists alone, here to three voices.
        if (g_options.rapide)
            voix.resize(3);
    }
    return voix;
}

// For each voice and room: the takes are played into the room and enrolled from there, then nine
// recordings (three rhythms by three variants) and one of the room alone are heard with those
// templates. Each sound is first looked for in the cache and made if absent. The first failure
// stops everything, with erreur set.
bool MesurerSalles(Salles2 &t, QString *erreur)
{
    for (int ensemble = 0; ensemble < 2; ++ensemble) {
        if (g_options.ensemble >= 0 && ensemble != g_options.ensemble)
            continue;
        const std::vector<QString> voix = VoixDeLEnsemble(ensemble);
        // The seeds start at 1000 for the tuned voices and 2000 for the held-out ones, so those of
        // the second set are the same whether or not the first was measured.
        unsigned graine = 1000 * unsigned(ensemble + 1);
        for (const QString &v : voix) {
            // Made once per voice, and only when the cache lacks them.
            std::vector<Synthese::Noms> prises;
            std::array<std::array<Synthese::Noms, Variantes.size()>, NbRythmesSalles> dits;
            bool dites = false;
            // Speaks the takes and the nine sets of names at the first call and returns true at
            // once on later ones. It is called when a sound is missing from the cache, so a voice
            // whose sounds are all kept needs no speech made at all.
            const auto dire = [&]() {
                if (dites)
                    return true;
                // Set before the work and not after it. A failure still cannot pass for success
                // later, because each caller leaves MesurerSalles as soon as this returns false.
                dites = true;
                if (!Synthese::DireLesPrises(v, prises, erreur))
                    return false;
                for (int r = 0; r < NbRythmesSalles; ++r) {
                    for (size_t i = 0; i < Variantes.size(); ++i) {
                        if (!Synthese::DireLesNoms(v,
                                                   Variantes[i].vitesse,
                                                   Variantes[i].hauteur,
                                                   dits[size_t(r)][i],
                                                   erreur,
                                                   RythmesSalles[r]))
                            return false;
                    }
                }
                return true;
            };
            for (int s = 0; s < NbSalles; ++s) {
                if (!g_options.salles.empty()
                    && std::find(g_options.salles.begin(), g_options.salles.end(), s)
                               == g_options.salles.end()) {
                    continue;
                }
                const Salle &salle = Salles[s];
                // The start of each cache file name of this voice and room: for fr+m3 in room 4
                // there are fr+m3-4-prises, fr+m3-4-calme and names such as fr+m3-4-2-0 for the
                // third rhythm and the first variant.
                const QString cle = QStringLiteral("%1-%2").arg(v).arg(s);
                // The takes, recorded in the room with a quarter second of it on each side, one
                // after the other, as « Ma voix… » records them.
                Synthese::Enregistrement prises21;
                if (!Relire(cle + QStringLiteral("-prises"), prises21)) {
                    if (!dire())
                        return false;
                    for (size_t p = 0; p < prises.size(); ++p) {
                        for (int nom = 0; nom < Voix::NbNoms; ++nom) {
                            const std::vector<float> prise
                                    = Synthese::AvecSilence(prises[p].mots[size_t(nom)]);
                            // Taken before the insertion, so the marked span runs from the first
                            // sample of the take's leading silence to the last of its trailing
                            // one. These spans are cut out again for the enrolment below.
                            const qint64 debut = qint64(prises21.audio.size());
                            prises21.audio.insert(prises21.audio.end(), prise.begin(), prise.end());
                            prises21.mots.push_back({nom, debut, qint64(prises21.audio.size())});
                            // A second of silence after each take leaves room for its
                            // reverberation to fade before the next one starts. It lies outside
                            // the marked span, so it is not enrolled.
                            prises21.audio.resize(prises21.audio.size() + Voix::Frequence, 0.f);
                        }
                    }
                    // The room is applied once to the whole sequence, after the spans are marked;
                    // the enrolment then reads those same positions in the changed sound.
                    if (!DansLaSalle(prises21, salle, graine, erreur))
                        return false;
                    Garder(cle + QStringLiteral("-prises"), prises21);
                }
                // Advanced whether the takes were read or made, as are the two steps further down.
                // A partly filled cache therefore leaves the seeds of the later sounds as they
                // would be without it.
                ++graine;
                GabaritsVoix gabarits;
                AnalyseVoix analyse;
                // The words are in the order they were laid down, take after take and name after
                // name within a take, so the index gives the take number counted from 1. With
                // seven names, word 9 gives 9 / 7 + 1 = 2, the second take.
                for (size_t i = 0; i < prises21.mots.size(); ++i) {
                    const Synthese::MotPlace &m = prises21.mots[i];
                    QString raison;
                    // A take that is refused ends the whole run with the voice, the room and the
                    // reason in the message; going on would measure a voice with fewer templates
                    // than the others.
                    if (!AjouterPrise(gabarits,
                                      analyse,
                                      m.nom,
                                      int(i) / Voix::NbNoms + 1,
                                      prises21.audio.data() + m.debut,
                                      int(m.fin - m.debut),
                                      &raison)) {
                        *erreur = v + QStringLiteral(", ") + QString::fromUtf8(salle.nom)
                                  + QStringLiteral(": ") + raison;
                        return false;
                    }
                }
                // Comes after the last take, since it works on the complete set, and before the
                // first recogniser is built from it.
                PreparerGabarits(gabarits, analyse);
                for (int r = 0; r < NbRythmesSalles; ++r) {
                    for (size_t i = 0; i < Variantes.size(); ++i) {
                        Synthese::Enregistrement e;
                        const QString nom = cle + QStringLiteral("-%1-%2").arg(r).arg(i);
                        if (!Relire(nom, e)) {
                            if (!dire())
                                return false;
                            // One seed draws the sequence and the next one serves the room, hence
                            // the step of two below.
                            e = Synthese::Composer(
                                    dits[size_t(r)][i], Synthese::Suite(graine), RythmesSalles[r]);
                            if (!DansLaSalle(e, salle, graine + 1, erreur))
                                return false;
                            Garder(nom, e);
                        }
                        graine += 2;
                        // Samples to minutes: 960,000 samples at 16 kHz make 1. The sum over
                        // voices and variants is what the answers per minute are divided by.
                        t.minutes[ensemble][s][r] += double(e.audio.size()) / Voix::Frequence / 60;
                        ReconnaisseurVoix reconnaisseur(gabarits, g_options.reglages);
                        const std::string prefixe = Texte("%s | %s | %g/s | %zu |",
                                                          qPrintable(v),
                                                          Salles[s].nom,
                                                          RythmesSalles[r],
                                                          i);
                        // The third argument is false because no metronome is mixed in here. The
                        // prefix gives the voice, room, rhythm and variant at the head of each
                        // traced line; a null stream turns the trace off.
                        t.cases[ensemble][s][r].Ajouter(
                                Synthese::Ecouter(reconnaisseur,
                                                  e,
                                                  false,
                                                  g_options.trace ? stderr : nullptr,
                                                  prefixe.c_str(),
                                                  g_options.traceTout));
                    }
                }
                // The room alone: its noise, or digital silence, after one name sets the level.
                Synthese::Enregistrement calme;
                if (!Relire(cle + QStringLiteral("-calme"), calme)) {
                    if (!dire())
                        return false;
                    // A sequence of one name, then the length is forced to 20 s, which fills the
                    // rest with zeros. The room is applied after that, so its noise, if it has
                    // any, covers the silent part too.
                    calme = Synthese::Composer(dits[0][0], {3}, 1);
                    calme.audio.resize(size_t(SecondesDeCalme * Voix::Frequence), 0.f);
                    if (!DansLaSalle(calme, salle, graine, erreur))
                        return false;
                    Garder(cle + QStringLiteral("-calme"), calme);
                }
                ++graine;
                ReconnaisseurVoix reconnaisseur(gabarits, g_options.reglages);
                const std::string prefixe
                        = Texte("%s | %s | calme |", qPrintable(v), Salles[s].nom);
                const Synthese::Bilan b = Synthese::Ecouter(reconnaisseur,
                                                            calme,
                                                            false,
                                                            g_options.trace ? stderr : nullptr,
                                                            prefixe.c_str());
                // Only the sure answers beyond the expected name are kept from this tally. Whether
                // the name itself was heard right does not enter the percentages of the room.
                t.calmeSurs[ensemble][s] += b.extrasSurs;
                t.minutesCalme[ensemble][s] += SecondesDeCalme / 60;
            }
            std::fprintf(stderr, "voix %s entendue dans les salles\n", qPrintable(v));
        }
    }
    return true;
}

// For each set: a row per room and rhythm measured, a row for the whole set, then the goals. The
// worst cases are gathered while the rows are printed, so the goals must come after the loop over
// the rooms.
void AfficherSalles(const Salles2 &t)
{
    const char *const ensembles[] = {"réglées", "à l'écart"};
    std::printf("\nSalles : noms justes / sûrs mais faux / « redites » / manqués, réponses sûres "
                "en trop (échos, bruit, silence) par minute, latence médiane et p99\n");
    std::printf("%-10s %-13s %-4s %6s %8s %8s %8s %8s %9s %14s\n",
                "voix",
                "salle",
                "rythme",
                "noms",
                "justes",
                "sûrs faux",
                "redites",
                "manqués",
                "sûrs/min",
                "latence");
    for (int ensemble = 0; ensemble < 2; ++ensemble) {
        Synthese::Bilan tout;
        double pireJuste12 = 100;
        double pireJuste3 = 100;
        double pireSursMinute = 0;
        for (int s = 0; s < NbSalles; ++s) {
            // The rate of a room takes in its quiet recording as well as its three rhythms. One
            // sure answer too many in 10 minutes of both together gives 0.10 a minute.
            double minutesSalle = t.minutesCalme[ensemble][s];
            int sursSalle = t.calmeSurs[ensemble][s];
            for (int r = 0; r < NbRythmesSalles; ++r) {
                const Synthese::Bilan &b = t.cases[ensemble][s][r];
                // No words means that the room or the set was left out by an option. Skipping it
                // also avoids dividing by zero minutes and keeps an empty tally from counting as 0
                // % right in the worst case.
                if (b.Mots() == 0)
                    continue;
                const double minutes = t.minutes[ensemble][s][r];
                minutesSalle += minutes;
                sursSalle += b.extrasSurs;
                std::printf("%-10s %-13s %-6s %6d %7.2f%% %7.2f%% %7.2f%% %7.2f%% %9.2f "
                            "%5.0f / %3.0f ms\n",
                            ensembles[ensemble],
                            Salles[s].nom,
                            Texte("%g/s", RythmesSalles[r]).c_str(),
                            b.Mots(),
                            Part(b.justes, b.Mots()),
                            Part(b.fausses, b.Mots()),
                            Part(b.incertains, b.Mots()),
                            Part(b.manques, b.Mots()),
                            b.extrasSurs / minutes,
                            Synthese::Mediane(b.latences),
                            Synthese::Centile(b.latences, 0.99));
                tout.Ajouter(b);
                const double juste = Part(b.justes, b.Mots());
                // 1 and 2 names a second share a goal, and 3 a second has its own, so their worst
                // cases are kept apart.
                if (RythmesSalles[r] < 3)
                    pireJuste12 = std::min(pireJuste12, juste);
                else
                    pireJuste3 = std::min(pireJuste3, juste);
            }
            // A room that was left out has no minutes and must not take part in the maximum.
            if (minutesSalle > 0)
                pireSursMinute = std::max(pireSursMinute, sursSalle / minutesSalle);
        }
        // A set that was not measured prints no total and no goals; otherwise its untouched worst
        // cases of 100 % and 0 would pass for results.
        if (tout.Mots() == 0)
            continue;
        std::printf("%-10s %-13s %-6s %6d %7.2f%% %7.2f%% %7.2f%% %7.2f%% %9s %5.0f / %3.0f ms\n",
                    ensembles[ensemble],
                    "toutes",
                    "",
                    tout.Mots(),
                    Part(tout.justes, tout.Mots()),
                    Part(tout.fausses, tout.Mots()),
                    Part(tout.incertains, tout.Mots()),
                    Part(tout.manques, tout.Mots()),
                    "",
                    Synthese::Mediane(tout.latences),
                    Synthese::Centile(tout.latences, 0.99));
        // The settings were tuned on set 0, so its rows are shown but judged against no goal.
        if (ensemble == 0)
            continue;
        // The goals hold on the held-out voices.
        AfficherCible(
                Texte("voix à l'écart : %.2f sûres en trop par minute au pire", pireSursMinute),
                "0 dans chaque salle",
                pireSursMinute == 0);
        // The limit itself passes: 1 wrong name in 2000 is 0.05 %.
        AfficherCible(Texte("voix à l'écart : %.3f %% de noms sûrs mais faux (%d sur %d)",
                            Part(tout.fausses, tout.Mots()),
                            tout.fausses,
                            tout.Mots()),
                      "au plus 0,05 %",
                      Part(tout.fausses, tout.Mots()) <= 0.05);
        AfficherCible(Texte("voix à l'écart : %.2f %% de noms justes au pire à 1 et 2 noms/s",
                            pireJuste12),
                      "au moins 99,5 % dans chaque salle",
                      pireJuste12 >= 99.5);
        AfficherCible(
                Texte("voix à l'écart : %.2f %% de noms justes au pire à 3 noms/s", pireJuste3),
                "au moins 99 % dans chaque salle",
                pireJuste3 >= 99);
        AfficherCible(
                Texte("voix à l'écart : %.2f %% de noms manqués", Part(tout.manques, tout.Mots())),
                "au plus 0,3 %",
                Part(tout.manques, tout.Mots()) <= 0.3);
        // Latencies are pooled over the three rhythms of a room before the median and the 99th
        // percentile are taken, and the slowest room is the one judged. A slow room cannot hide
        // behind the others, as it could in the total row above.
        double pireMediane = 0;
        double pireP99 = 0;
        for (int s = 0; s < NbSalles; ++s) {
            Synthese::Bilan salle;
            for (int r = 0; r < NbRythmesSalles; ++r)
                salle.Ajouter(t.cases[ensemble][s][r]);
            pireMediane = std::max(pireMediane, Synthese::Mediane(salle.latences));
            pireP99 = std::max(pireP99, Synthese::Centile(salle.latences, 0.99));
        }
        AfficherCible(
                Texte("voix à l'écart : latence médiane %.0f ms au pire des salles", pireMediane),
                "au plus 120 ms",
                pireMediane <= 120);
        AfficherCible(
                Texte("voix à l'écart : p99 de la latence %.0f ms au pire des salles", pireP99),
                "au plus 300 ms",
                pireP99 <= 300);
    }
}

// Names with their accidental, in a dry room, a room of 0.6 s and one of 1.0 s with noise: the
// nine words enrolled there, three takes each, then phrases said one by one at two of the
// rooms' variants, names waiting for their accidental.
const int SallesAlterees[] = {0, 4, 7};
// The size of the tables below. Their index runs over SallesAlterees: index 1 there means room 4
// of Salles.
constexpr int NbSallesAlterees = int(std::size(SallesAlterees));

struct Alterees
{
    Synthese::Bilan cases[2][NbSallesAlterees];
    std::vector<qint64> ecarts; // ms from a name to its accidental, every room and voice
};

// Enrols each voice with its accidentals in each of the three rooms, then hears two series of
// phrases there. Nothing goes through the cache, so the speech is made again at each run. Returns
// false at the first failure, with erreur set.
bool MesurerAlterees(Alterees &t, QString *erreur)
{
    for (int ensemble = 0; ensemble < 2; ++ensemble) {
        if (g_options.ensemble >= 0 && ensemble != g_options.ensemble)
            continue;
        const std::vector<QString> voix = VoixDeLEnsemble(ensemble);
        unsigned graine = 5000 * unsigned(ensemble + 1);
        for (const QString &v : voix) {
            std::vector<Synthese::NomsEtAlterations> prises;
            if (!Synthese::DireLesPrises(v, prises, erreur))
                return false;
            for (int s = 0; s < NbSallesAlterees; ++s) {
                const Salle &salle = Salles[SallesAlterees[s]];
                GabaritsVoix gabarits;
                QString raison;
                // The lambda hands out the next seed at each call, so the number of calls made
                // during the enrolment decides which seeds the phrases get afterwards.
                if (!Synthese::EnrolerDansLaSalle(
                            prises,
                            salle.reverberance,
                            salle.bruit,
                            [&](size_t, int) { return graine++; },
                            gabarits,
                            &raison)) {
                    *erreur = v + QStringLiteral(", ") + raison;
                    return false;
                }
                // The first and the last of Variantes, {120, 40} and {195, 45}: the slowest and
                // the fastest of the three.
                for (size_t i : {size_t(0), size_t(2)}) {
                    // The same list goes to the speech and to the listener, which compares the
                    // answers with it, so it must not be drawn again in between.
                    const std::vector<Synthese::PhraseAlteree> phrases
                            = Synthese::PhrasesAlterees(graine++);
                    Synthese::Enregistrement e;
                    // The second half runs only if the phrases could be said, so the room is not
                    // applied to an unfinished recording, and erreur comes from the step that
                    // failed.
                    if (!Synthese::DireLesPhrases(v,
                                                  Variantes[i].vitesse,
                                                  Variantes[i].hauteur,
                                                  phrases,
                                                  1.5,
                                                  e,
                                                  erreur)
                        || !DansLaSalle(e, salle, graine++, erreur))
                        return false;
                    ReconnaisseurVoix reconnaisseur(gabarits, g_options.reglages);
                    QStringList fautes;
                    // The gaps are appended to one list for both sets, every room and both
                    // variants; the display looks only for the longest. fautes stays empty without
                    // --trace, which makes the loop below do nothing.
                    t.cases[ensemble][s].Ajouter(
                            Synthese::EcouterAlterees(reconnaisseur,
                                                      e,
                                                      phrases,
                                                      &t.ecarts,
                                                      g_options.trace ? &fautes : nullptr,
                                                      g_options.reglages.ecartMin));
                    for (const QString &f : fautes)
                        std::fprintf(stderr,
                                     "%s | %s | altérés %zu | %s\n",
                                     qPrintable(v),
                                     salle.nom,
                                     i,
                                     qPrintable(f));
                }
            }
            std::fprintf(stderr, "voix %s entendue avec ses altérations\n", qPrintable(v));
        }
    }
    return true;
}

// Prints the rows of the rooms that have words, then one goal on the longest gap between a name
// and its accidental. The percentages themselves have no goal here.
void AfficherAlterees(const Alterees &t)
{
    const char *const ensembles[] = {"réglées", "à l'écart"};
    std::printf("\nNoms altérés (« fa dièse », « si bémol », noms seuls, « dièse » seul), les noms "
                "attendant leur altération : justes / sûrs mais faux / « redites » / manqués, "
                "réponses en trop, latence de la fin de la phrase à la réponse (attente "
                "comprise), médiane et p99\n");
    std::printf("%-10s %-13s %6s %8s %9s %8s %8s %6s %14s\n",
                "voix",
                "salle",
                "phrases",
                "justes",
                "sûrs faux",
                "redites",
                "manqués",
                "extras",
                "latence");
    for (int ensemble = 0; ensemble < 2; ++ensemble) {
        for (int s = 0; s < NbSallesAlterees; ++s) {
            const Synthese::Bilan &b = t.cases[ensemble][s];
            if (b.Mots() == 0)
                continue;
            std::printf("%-10s %-13s %6d %7.2f%% %8.2f%% %7.2f%% %7.2f%% %6d %5.0f / %3.0f ms\n",
                        ensembles[ensemble],
                        Salles[SallesAlterees[s]].nom,
                        b.Mots(),
                        Part(b.justes, b.Mots()),
                        Part(b.fausses, b.Mots()),
                        Part(b.incertains, b.Mots()),
                        Part(b.manques, b.Mots()),
                        b.extras,
                        Synthese::Mediane(b.latences),
                        Synthese::Centile(b.latences, 0.99));
        }
    }
    // The list is empty when the accidentals were not measured, and the largest element of an
    // empty range must not be read.
    if (!t.ecarts.empty()) {
        const qint64 plusLong = *std::max_element(t.ecarts.begin(), t.ecarts.end());
        // The longest gap must stay strictly under the wait, because a name whose accidental
        // starts later would already have been answered without it. One late accidental among the
        // measures is enough to fail.
        AfficherCible(
                Texte("de la fin d'un nom au début de son altération : %lld ms au plus "
                      "(%zu mesures)",
                      (long long)plusLong,
                      t.ecarts.size()),
                Texte("moins que l'attente, %lld ms", (long long)AlterationsVoix::Ecart.count()),
                plusLong < AlterationsVoix::Ecart.count());
    }
}

// Hearing a minute of names at one a second with noise, in blocks of 10 ms as they come.
void BM_Ecoute(benchmark::State &state)
{
    // Google Benchmark may call this function several times to settle the number of iterations.
    // The static templates and g_minute make the costly preparation happen at the first call
    // alone, and it lies before the timed loop.
    static GabaritsVoix gabarits;
    if (gabarits.gabarits.empty()) {
        std::vector<Synthese::Noms> prises;
        QString erreur;
        if (!Synthese::DireLesPrises(QStringLiteral("fr+m3"), prises, &erreur)) {
            state.SkipWithError(qPrintable(erreur));
            return;
        }
        gabarits = Synthese::Enroler(prises);
        Synthese::Noms noms;
        Synthese::DireLesNoms(QStringLiteral("fr+m3"), 122, 36, noms, &erreur);
        g_minute = Synthese::Composer(noms, Synthese::Suite(7, 9), 1);
        Synthese::AjouterBruit(g_minute, 20, 7);
    }
    // One recogniser for the whole call: each iteration plays the recording again to the same one,
    // as a single long listening would, and its construction is not timed.
    ReconnaisseurVoix reconnaisseur(gabarits, g_options.reglages);
    int decisions = 0;
    reconnaisseur.setSortie([&](const DecisionVoix &) { ++decisions; });
    const Instant origine = Horloge::now();
    for (auto _ : state) {
        // Whole blocks only; a remainder shorter than Voix::Pas at the end of the recording is not
        // heard.
        for (size_t n = 0; n + Voix::Pas <= g_minute.audio.size(); n += Voix::Pas)
            reconnaisseur.Ecrire(g_minute.audio.data() + n, Voix::Pas, origine);
    }
    const double secondes = double(g_minute.audio.size()) / Voix::Frequence;
    // AfficherLesCibles reads this counter by its name to turn the time of an iteration into a
    // share of a core, so the two spellings must agree.
    state.counters["audio_s"] = secondes;
    benchmark::DoNotOptimize(decisions);
}
// The CPU time is that of the whole process, so work done on other threads would count too. The
// millisecond unit matters: AfficherLesCibles divides by 1000 on the strength of it.
BENCHMARK(BM_Ecoute)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// These three are filled by main before the benchmarks start and read by AfficherLesCibles, whose
// signature leaves no place to pass them.
Tableau g_tableau;
Salles2 g_salles;
Alterees g_alterees;

void AfficherLesCibles(const RapporteurDeCibles &rapport)
{
    // The same conditions as in main, so that a table left empty by an option is not printed with
    // its goals failing.
    if (!g_options.sallesSeules && !g_options.altereesSeules)
        Afficher(g_tableau);
    if (!g_options.altereesSeules)
        AfficherSalles(g_salles);
    AfficherAlterees(g_alterees);
    // Null when the benchmark gave no result, for instance when a filter left it out; the goal is
    // then not shown.
    if (const auto *run = rapport.Resultat("BM_Ecoute")) {
        // Milliseconds of CPU to seconds, over the seconds of sound: 600 ms spent on 60 s of sound
        // is 1 % of a core.
        const double part = 100 * run->GetAdjustedCPUTime() / 1000 / (run->counters.at("audio_s"));
        AfficherCible(Texte("%.2f %% d'un cœur pour entendre en continu", part),
                      "moins de 5 %",
                      part < 5);
    }
}

} // namespace

// Reads the options of this program, runs the measures they ask for, then hands the rest of the
// command line to the benchmarks, which print the tables at their end through AfficherLesCibles.
// Returns 2 for an unknown setting and 1 when a tool is missing or a measure fails.
int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    std::vector<char *> restants;
    for (int i = 0; i < argc; ++i) {
        const char *a = argv[i];
        if (std::strcmp(a, "--rapide") == 0) {
            g_options.rapide = true;
        } else if (std::strncmp(a, "--cache=", 8) == 0) {
            g_options.cache = QString::fromUtf8(a + 8);
        } else if (std::strncmp(a, "--salle=", 8) == 0) {
            // May be given several times, each adding a room. The comparison includes the equals
            // sign, so --salles does not match here.
            g_options.salles.push_back(std::atoi(a + 8));
        } else if (std::strncmp(a, "--ensemble=", 11) == 0) {
            g_options.ensemble = std::atoi(a + 11);
        } else if (std::strcmp(a, "--trace") == 0 || std::strcmp(a, "--trace=tout") == 0) {
            g_options.trace = true;
            g_options.traceTout = std::strcmp(a, "--trace=tout") == 0;
        } else if (std::strcmp(a, "--salles") == 0) {
            g_options.sallesSeules = true;
        } else if (std::strcmp(a, "--alterees") == 0) {
            g_options.altereesSeules = true;
        } else if (std::strncmp(a, "--voix=", 7) == 0) {
            g_options.voix.push_back(QString::fromUtf8(a + 7));
        } else if (std::strncmp(a, "--reglage=", 10) == 0) {
            const std::string texte(a + 10);
            const auto egal = texte.find('=');
            // The pointers of this table lead into g_options.reglages, so the assignment below
            // reaches the options although the table is local.
            auto table = Reglages(g_options.reglages);
            const auto it = table.find(texte.substr(0, egal));
            // Without an equals sign the whole text was looked up; it is refused even if it names
            // a setting, since there is no value to read after it.
            if (egal == std::string::npos || it == table.end()) {
                std::fprintf(stderr, "réglage inconnu : %s\n", a);
                return 2;
            }
            // For --reglage=rayon=5 the text is rayon=5 and the sign is at 5, so the number is
            // read from position 6. An integer setting drops any decimals: 2.9 becomes 2.
            const double v = std::atof(texte.c_str() + egal + 1);
            if (it->second.valeur)
                *it->second.valeur = float(v);
            else
                *it->second.entier = int(v);
        } else {
            // The program's own name matches no option and so comes first in this list, where
            // Google Benchmark expects it. Unknown options end up here as well and are left for it
            // to judge.
            restants.push_back(argv[i]);
        }
    }
    if (!Synthese::Disponible()) {
        std::printf("espeak-ng et sox sont nécessaires : rien n'est mesuré.\n");
        return 1;
    }
    QString erreur;
    const bool toutes = !g_options.sallesSeules && !g_options.altereesSeules;
    // The terms run from left to right and stop at the first failure, whose message is in erreur.
    // Naming a room with --salle leaves out the accidentals, which have their own list of rooms.
    if (!ChargerClic(&erreur) || (toutes && !Mesurer(g_tableau, &erreur))
        || (!g_options.altereesSeules && !MesurerSalles(g_salles, &erreur))
        || (g_options.salles.empty() && !MesurerAlterees(g_alterees, &erreur))) {
        std::printf("ÉCHEC : %s\n", qPrintable(erreur));
        return 1;
    }
    int n = int(restants.size());
    return LancerLesBancs(n, restants.data(), AfficherLesCibles);
}
