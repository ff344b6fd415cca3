// The microphone's note detector on recorded instruments: Debian's two sampled sound fonts
// played by FluidSynth (tests/inputs/corpus.h), every instrument detached and legato, clean,
// with a room's noise at 20 dB SNR and with reverberation, fed to the detector in 5 ms blocks
// as the program feeds it. The detector of before (bench/avant/) runs beside today's on the same
// sound. Half of the first font's instruments are those the detector was tuned on; the other
// half, and the whole second font, are held out and reported apart.
//
//   bench_corpus              the whole table (about 40 minutes of sound)
//   bench_corpus --rapide     12 notes per sequence
//   bench_corpus --details    every fault, for tuning
//   bench_corpus --seul NOM   one instrument
//   bench_corpus --reglage    the instruments tuned on only, today's detector only
//   bench_corpus --trace      with --details, every note played and every answer heard
//   bench_corpus --graine G --nb N   the sequences of seed G, N notes each (as a test plays)
//   bench_corpus --verifier   whether each note of the corpus sounds the pitch asked for

#include "avant/detecteurnotes.h"
#include "bench/rapport.h"
#include "inputs/detecteursaubio.h"
#include "tests/inputs/corpus.h"

#include <QCoreApplication>
#include <QStringList>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <map>
#include <numbers>

using namespace Corpus;

namespace {

// The detector of before, heard as today's.
class DetecteurAvant
{
public:
    DetecteurAvant(int frequence, ModeMicro mode)
        : m_detecteur(frequence, mode)
    {}
    void
    Analyser(const float *e, qsizetype n, Instant debut, const DetecteurNotes::SurNote &surNote)
    {
        m_detecteur.Analyser(e, n, debut, [&](const Avant::NoteEntendue &a) {
            NoteEntendue note;
            note.midi = a.midi;
            note.ecartCents = a.ecartCents;
            note.entreDeuxNotes = a.entreDeuxNotes;
            note.debut = a.debut;
            note.decision = a.decision;
            surNote(note);
        });
    }

private:
    Avant::DetecteurNotes m_detecteur;
};

constexpr int LargeurNom = 44;

struct Resultat
{
    Bilan avant;
    Bilan apres;
    double processeurAvant = 0;
    double processeurApres = 0;
    double son = 0;

    void Ajouter(const Resultat &r)
    {
        avant.Ajouter(r.avant);
        apres.Ajouter(r.apres);
        processeurAvant += r.processeurAvant;
        processeurApres += r.processeurApres;
        son += r.son;
    }
};

double Centile(std::vector<double> v, double q)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(q * double(v.size() - 1) + 0.5))];
}

QString Colonnes(const Bilan &b)
{
    return QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9")
            .arg(b.notes, 5)
            .arg(QStringLiteral("%1 %").arg(b.Part(), 0, 'f', 1), 8)
            .arg(b.fausses, 4)
            .arg(b.octaves, 4)
            .arg(b.manquees, 4)
            .arg(b.extras, 4)
            .arg(Centile(b.latences, 0.5), 5, 'f', 0)
            .arg(Centile(b.latences, 0.99), 5, 'f', 0)
            .arg(Centile(b.latencesAigues, 0.5), 5, 'f', 0);
}

void Ligne(const QString &nom, const Resultat &r)
{
    std::printf("%s│%s │%s\n",
                qPrintable(nom.leftJustified(LargeurNom)),
                qPrintable(Colonnes(r.avant)),
                qPrintable(Colonnes(r.apres)));
    std::fflush(stdout);
}

void EnTete()
{
    // lat50+: the median latency of the notes above Do4.
    const QString colonnes = QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9")
                                     .arg(QStringLiteral("notes"), 5)
                                     .arg(QStringLiteral("justes"), 8)
                                     .arg(QStringLiteral("faus"), 4)
                                     .arg(QStringLiteral("oct"), 4)
                                     .arg(QStringLiteral("manq"), 4)
                                     .arg(QStringLiteral("extr"), 4)
                                     .arg(QStringLiteral("lat50"), 5)
                                     .arg(QStringLiteral("lat99"), 5)
                                     .arg(QStringLiteral("lat50+"), 5);
    std::printf(
            "%s│%s│ détecteur d’aujourd’hui\n",
            qPrintable(QString().leftJustified(LargeurNom)),
            qPrintable(QStringLiteral(" détecteur d’avant").leftJustified(colonnes.size() + 1)));
    std::printf("%s│%s │%s\n",
                qPrintable(QStringLiteral("séquence").leftJustified(LargeurNom)),
                qPrintable(colonnes),
                qPrintable(colonnes));
}

bool g_trace = false;

// A learner who sings sets the microphone to the voice, as the tests do.
ModeMicro ModeDe(const Instrument &instrument)
{
    return instrument.voix ? ModeMicro::voix : ModeMicro::instrument;
}

template<typename Detecteur>
Bilan Mesurer(const std::vector<NoteCorpus> &notes,
              const Rendu &rendu,
              ModeMicro mode,
              double &processeur)
{
    Detecteur detecteur(rendu.frequence, mode);
    const std::clock_t debut = std::clock();
    const std::vector<NoteEntendue> entendues = Ecouter(detecteur, rendu);
    processeur += double(std::clock() - debut) / CLOCKS_PER_SEC;
    Bilan bilan = Juger(notes, entendues);
    if (g_trace) {
        for (const NoteCorpus &n : notes)
            bilan.details
                    << QStringLiteral("played %1 at %2 s").arg(n.midi).arg(n.debut, 0, 'f', 3);
        for (const NoteEntendue &n : entendues)
            bilan.details << QStringLiteral("heard %1 (%2 c) from %3 s, at %4 s")
                                     .arg(n.midi)
                                     .arg(double(n.ecartCents), 0, 'f', 0)
                                     .arg(Secondes(n.debut), 0, 'f', 3)
                                     .arg(Secondes(n.decision), 0, 'f', 3);
    }
    return bilan;
}

// The power of the harmonics `premier`, `premier + ecart`… of `hertz` (six of them at most)
// over samples [debut, fin) of `x`, Hann-weighted, in dB.
double SommeHarmonique(
        const std::vector<float> &x, size_t debut, size_t fin, double hertz, int premier, int ecart)
{
    double somme = 0;
    const size_t n = fin - debut;
    for (int j = 0, k = premier; j < 6 && k * hertz < Frequence * 0.45; ++j, k += ecart) {
        double re = 0, im = 0;
        for (size_t i = 0; i < n; ++i) {
            const double w = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * double(i) / double(n));
            const double phase = 2 * std::numbers::pi * k * hertz * double(i) / Frequence;
            re += w * x[debut + i] * std::cos(phase);
            im += w * x[debut + i] * std::sin(phase);
        }
        somme += (re * re + im * im) / (double(n) * double(n));
    }
    return 10 * std::log10(somme + 1e-20);
}

// Every natural note of every instrument, held for a second at mezzo-forte, its pitch taken by
// YIN over windows of 170 ms in its steady part: the notes more than 25 cents from the pitch
// asked for, or without a pitch. When YIN hears another note, the spectrum of the same part
// says whether the note asked for is there all the same (its harmonics stronger than those of
// the note YIN heard, or its odd harmonics present under YIN's octave: YIN misled by a weak
// fundamental or stretched partials) or not. Returns how many notes are left in doubt.
int Verifier(std::map<Police, std::unique_ptr<Synthetiseur>> &synthes)
{
    constexpr int Fenetre = 8192, Pas = 1024;
    int fautes = 0, nb = 0;
    for (Police police : {Police::fluid, Police::timgm}) {
        for (const Instrument &instrument : Instruments()) {
            if (police == Police::timgm && !instrument.reglage)
                continue;
            for (int midi : SonsMicro::NotesNaturelles(instrument.bas, instrument.haut)) {
                const std::vector<NoteCorpus> note = {{midi, 0.2, 1.0, 80}};
                const Rendu rendu = synthes[police]->Jouer(instrument, note);
                DetecteursAubio yin(rendu.frequence, Pas, Fenetre, 0.06, -70.f);
                std::vector<float> hauteurs;
                for (qint64 fin = qint64(0.55 * rendu.frequence);
                     fin <= qint64(1.15 * rendu.frequence);
                     fin += Pas) {
                    float *fenetre = yin.Fenetre();
                    for (int i = 0; i < Fenetre; ++i)
                        fenetre[i] = rendu.echantillons[size_t(fin - 1 - i)];
                    const DetecteursAubio::Hauteur h = yin.MesurerHauteur();
                    if (h.hertz > 0 && h.confiance >= 0.5f)
                        hauteurs.push_back(float(69 + 12 * std::log2(h.hertz / 440.0)));
                }
                ++nb;
                QString faute;
                if (hauteurs.size() < 5) {
                    faute = QStringLiteral("no steady pitch");
                } else {
                    std::nth_element(hauteurs.begin(),
                                     hauteurs.begin() + qsizetype(hauteurs.size() / 2),
                                     hauteurs.end());
                    const float entendue = hauteurs[hauteurs.size() / 2];
                    const float ecart = (entendue - float(midi)) * 100.f;
                    if (std::abs(ecart) > 25.f) {
                        faute = QStringLiteral("YIN hears %1 cents away")
                                        .arg(double(ecart), 0, 'f', 0);
                        const std::vector<float> &x = rendu.echantillons;
                        const size_t a = size_t(0.45 * Frequence), b = size_t(1.15 * Frequence);
                        const double demandee = SonsMicro::HertzDe(midi);
                        const double ici = SommeHarmonique(x, a, b, demandee, 1, 1);
                        const double la
                                = SommeHarmonique(x, a, b, SonsMicro::HertzDe(entendue), 1, 1);
                        const double impairs = SommeHarmonique(x, a, b, demandee, 1, 2);
                        const double pairs = SommeHarmonique(x, a, b, demandee, 2, 2);
                        // Above by octaves, YIN's note has no odd partials of the one asked
                        // for: those alone tell that the note asked for sounds.
                        const bool octavesAuDessus
                                = ecart > 0 && std::abs(std::remainder(ecart, 1200.f)) < 60.f;
                        if (std::abs(ecart) > 60.f && (octavesAuDessus || ici >= la)
                            && impairs >= pairs - 30)
                            faute += QStringLiteral("; the spectrum shows the note asked for");
                        else
                            faute += QStringLiteral("; the spectrum agrees");
                    }
                }
                if (!faute.isEmpty()) {
                    if (!faute.endsWith(QStringLiteral("asked for")))
                        ++fautes;
                    std::printf("%s, %s, %d: %s\n",
                                NomDePolice(police),
                                instrument.nom,
                                midi,
                                qPrintable(faute));
                }
            }
        }
    }
    std::printf(
            "%d of %d notes more than 25 cents from the pitch asked for, or silent\n", fautes, nb);
    return fautes;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    const bool rapide = arguments.contains(QStringLiteral("--rapide"));
    const bool details = arguments.contains(QStringLiteral("--details"));
    const bool reglageSeul = arguments.contains(QStringLiteral("--reglage"));
    g_trace = arguments.contains(QStringLiteral("--trace"));
    const auto entier = [&](const QString &option) {
        const qsizetype i = arguments.indexOf(option);
        return i > 0 && i + 1 < arguments.size() ? arguments[i + 1].toInt() : 0;
    };
    const int graineImposee = entier(QStringLiteral("--graine"));
    const int nbImpose = entier(QStringLiteral("--nb"));
    QString seul;
    if (const qsizetype i = arguments.indexOf(QStringLiteral("--seul"));
        i > 0 && i + 1 < arguments.size())
        seul = arguments[i + 1];

    std::map<Police, std::unique_ptr<Synthetiseur>> synthes;
    for (Police police : {Police::fluid, Police::timgm}) {
        synthes[police] = std::make_unique<Synthetiseur>(police);
        if (!synthes[police]->Pret()) {
            std::printf("ÉCHEC : %s\n", qPrintable(synthes[police]->Erreur()));
            return 1;
        }
    }

    if (arguments.contains(QStringLiteral("--verifier"))) {
        Verifier(synthes);
        return 0;
    }

    std::printf("Micro, instruments enregistrés (FluidSynth), détecteur seul, blocs de 5 ms ; "
                "latence : du début de la note à sa décision\n");
    EnTete();
    // Tuned or held out, then each playing and each room.
    std::map<std::tuple<bool, Jeu, Salle>, Resultat> totaux;
    for (Police police : {Police::fluid, Police::timgm}) {
        for (const Instrument &instrument : Instruments()) {
            // The second font holds out the instruments that the first one was tuned on.
            if (police == Police::timgm && !instrument.reglage)
                continue;
            if (!seul.isEmpty() && QString::fromUtf8(instrument.nom) != seul)
                continue;
            const bool reglage = police == Police::fluid && instrument.reglage;
            if (reglageSeul && !reglage)
                continue;
            for (Jeu jeu : {Jeu::detache, Jeu::lie}) {
                // The same sequence whatever the rows chosen.
                const unsigned graine = unsigned(1 + 2 * (&instrument - Instruments().data())
                                                 + (jeu == Jeu::lie ? 1 : 0)
                                                 + (police == Police::timgm ? 1000 : 0));
                const std::vector<NoteCorpus> notes
                        = Partition(instrument,
                                    jeu,
                                    graineImposee > 0 ? unsigned(graineImposee) : graine,
                                    nbImpose > 0 ? nbImpose
                                    : rapide     ? 12
                                                 : 0);
                const Rendu net = synthes[police]->Jouer(instrument, notes);
                for (Salle salle : {Salle::nette, Salle::bruit, Salle::reverb}) {
                    Rendu rendu = net;
                    if (salle == Salle::bruit)
                        AjouterBruitDeSalle(rendu, 20, graine);
                    QString erreur;
                    if (salle == Salle::reverb && !Reverberer(rendu, &erreur)) {
                        std::printf("ÉCHEC : %s\n", qPrintable(erreur));
                        return 1;
                    }
                    Resultat r;
                    if (!reglageSeul)
                        r.avant = Mesurer<DetecteurAvant>(
                                notes, rendu, ModeDe(instrument), r.processeurAvant);
                    r.apres = Mesurer<DetecteurNotes>(
                            notes, rendu, ModeDe(instrument), r.processeurApres);
                    r.son = double(rendu.echantillons.size()) / rendu.frequence;
                    Ligne(QStringLiteral("%1%2, %3, %4, %5")
                                  .arg(reglage ? QString() : QStringLiteral("* "),
                                       QString::fromUtf8(instrument.nom),
                                       QString::fromLatin1(NomDePolice(police)),
                                       QString::fromUtf8(NomDeJeu(jeu)),
                                       QString::fromUtf8(NomDeSalle(salle))),
                          r);
                    if (details) {
                        for (const QString &d : r.apres.details)
                            std::printf("    %s\n", qPrintable(d));
                    }
                    totaux[{reglage, jeu, salle}].Ajouter(r);
                }
            }
        }
    }

    std::printf("\n");
    EnTete();
    Resultat tout[2];
    for (bool reglage : {true, false}) {
        for (Jeu jeu : {Jeu::detache, Jeu::lie}) {
            for (Salle salle : {Salle::nette, Salle::bruit, Salle::reverb}) {
                const Resultat &r = totaux[{reglage, jeu, salle}];
                Ligne(QStringLiteral("%1, %2, %3")
                              .arg(reglage ? QStringLiteral("réglage")
                                           : QStringLiteral("* tenus à l’écart"),
                                   QString::fromUtf8(NomDeJeu(jeu)),
                                   QString::fromUtf8(NomDeSalle(salle))),
                      r);
                tout[reglage ? 0 : 1].Ajouter(r);
            }
        }
    }
    Ligne(QStringLiteral("total, réglage"), tout[0]);
    Ligne(QStringLiteral("* total, tenus à l’écart"), tout[1]);
    std::printf("\nDétecteur seul : avant %.2f %% d’un cœur, aujourd’hui %.2f %% (%.0f s de son)\n",
                100 * tout[0].processeurAvant / std::max(1.0, tout[0].son),
                100 * tout[0].processeurApres / std::max(1.0, tout[0].son),
                tout[0].son + tout[1].son);
    return 0;
}
