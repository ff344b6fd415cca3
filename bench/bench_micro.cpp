// Answers played into the microphone, measured through a real sound server: generated
// sequences of three timbres over the treble clef's default range (Do4 to Sol6), at 1, 2 and
// 4 notes per second, detached and legato, clean, with white noise at 30 dB SNR, and with the
// metronome's click on every beat (told to the detector as the integrated metronome does, or
// not, as with an external player); then silence, noise and clicks alone. Each sequence is
// also given to the detector without the server, for its own share of the latency and its
// cost.
//
//   bench_micro            the whole table (about 12 minutes of sound, 20 on a busy machine)
//   bench_micro --rapide   4 notes per second only (about 3 minutes of sound)

#include "bench/rapport.h"
#include "tests/inputs/bancmicro.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>
#include <ctime>
#include <map>

using namespace SonsMicro;

namespace {

// The last two conditions give the same kind of sound, notes with a click on every beat, and
// differ only in whether the detector is given the click times. The enumerators' order is also the
// order of the totals, because main keeps them in a std::map keyed by Condition.
enum class Condition { nette, bruit, clicsPorte, clicsExternes };

const char *NomDeCondition(Condition c)
{
    switch (c) {
    case Condition::nette:
        return "net";
    case Condition::bruit:
        return "bruit 30 dB";
    case Condition::clicsPorte:
        return "clics (intégré)";
    case Condition::clicsExternes:
        return "clics (externe)";
    }
    // The switch covers the four enumerators and has no default, so a compiler that checks
    // switches can report a condition added without a name. This return serves only a value
    // outside the enumeration.
    return "";
}

// Everything measured over a set of sequences.
struct Cumul
{
    int notes = 0;
    int justes = 0;
    int fausses = 0;
    int octaves = 0;
    int manquees = 0;
    int extras = 0;
    int ecartees = 0;
    // Delays are kept one by one rather than as a summary per sequence, because the median or p99
    // of a group cannot be worked out from those of its parts.
    std::vector<double> latences;
    std::vector<double> datations; // absolute, ms
    std::vector<double> detecteur; // ms, the detector's own delay, without the server

    // Adds one sequence's result through the server. The detecteur list is left alone here, since
    // SansServeur fills it from a separate pass over the same sound.
    void Ajouter(const BancMicro::Bilan &b)
    {
        notes += b.notes;
        justes += b.justes;
        fausses += b.fausses;
        octaves += b.octaves;
        manquees += b.manquees;
        extras += b.extras;
        ecartees += b.ecartees;
        latences.insert(latences.end(), b.latences.begin(), b.latences.end());
        // The sign is dropped so that early and late datings count alike: -12 ms and 12 ms both
        // become 12, and the p99 then measures the size of the error.
        for (double d : b.datations)
            datations.push_back(std::abs(d));
    }
    // Merges whole sets for the totals. The datations of the other set are already absolute, so
    // they are copied as they are.
    void Ajouter(const Cumul &c)
    {
        notes += c.notes;
        justes += c.justes;
        fausses += c.fausses;
        octaves += c.octaves;
        manquees += c.manquees;
        extras += c.extras;
        ecartees += c.ecartees;
        latences.insert(latences.end(), c.latences.begin(), c.latences.end());
        datations.insert(datations.end(), c.datations.begin(), c.datations.end());
        detecteur.insert(detecteur.end(), c.detecteur.begin(), c.detecteur.end());
    }
    // Percentage of right answers, for example 18 right out of 19 gives 94.7. An empty set gives 0
    // instead of dividing by zero, so it cannot reach a target.
    double Part() const { return notes ? 100.0 * justes / notes : 0; }
};

const std::vector<float> &Clic()
{
    // Read once, on the first call, then shared by reference for the rest of the program. Main
    // makes that first call and stops if the result is empty, so the sequences are mixed with a
    // click that was read.
    static const std::vector<float> clic
            = LireClic(QStringLiteral(SON_METRONOME), BancMicro::Frequence);
    return clic;
}

struct Essai
{
    std::vector<NoteJouee> notes;
    Rendu rendu;
    // Click times in seconds from the start of the sound. The pointer is shared because the same
    // calendar goes both to the microphone's gate and to the playback.
    std::shared_ptr<BancMicro::Calendrier> calendrier;
};

// Builds one sequence. The seed drives both the order of the notes and the noise, so the same seed
// gives the same sequence again with the same build.
Essai Composer(Timbre timbre, double parSeconde, bool lie, Condition condition, unsigned graine)
{
    Essai s;
    std::vector<int> ordre = NotesNaturelles(60, 91);
    std::shuffle(ordre.begin(), ordre.end(), std::mt19937(graine));
    const double periode = 1 / parSeconde;
    // The first note starts at 0.4 s. At 4 notes per second the period is 0.25 s, so the starts
    // are 0.4, 0.65, 0.9 and so on; a detached note lasts 0.15 s, and a legato one 0.25 s, right
    // up to the next start.
    for (size_t i = 0; i < ordre.size(); ++i)
        s.notes.push_back(
                {double(ordre[i]), 0.4 + double(i) * periode, lie ? periode : 0.6 * periode});
    // The sound runs one second past the last start, which leaves room for the longest note,
    // legato at 1 per second.
    s.rendu = Rendre(s.notes, timbre, BancMicro::Frequence, s.notes.back().debut + 1);
    if (condition == Condition::bruit)
        AjouterBruit(s.rendu, 30, graine);
    s.calendrier = std::make_shared<BancMicro::Calendrier>();
    if (condition == Condition::clicsPorte || condition == Condition::clicsExternes) {
        // Clicks fall on the same grid as the notes and go on a little after the last one: at 4
        // per second, three more follow it, at 0.25, 0.5 and 0.75 s. The 0.9 s limit keeps them
        // before the end of the sound.
        for (double t = 0.4; t < s.notes.back().debut + 0.9; t += periode) {
            AjouterClic(s.rendu, Clic(), t, 1.0f);
            s.calendrier->clics.push_back(t);
        }
    }
    return s;
}

// The detector alone on the same sound: its delay from each note's start to its decision,
// and the processor time it took.
void SansServeur(const Essai &s, bool porte, Cumul &cumul, double &processeur, double &son)
{
    // A new detector for each sequence, so nothing heard earlier carries over. Instants here are
    // positions in the sound counted from the clock's epoch, not real time, which lets them be
    // compared directly with the notes' starts.
    DetecteurNotes detecteur(BancMicro::Frequence);
    if (porte) {
        const auto clics = s.calendrier->clics;
        detecteur.setPorteClic([clics](Instant debut, Instant fin) {
            const double a = std::chrono::duration<double>(debut.time_since_epoch()).count();
            const double b = std::chrono::duration<double>(fin.time_since_epoch()).count();
            for (double c : clics) {
                // Each click is taken to last 30 ms, and the test is whether that span touches the
                // window asked about. A click at 0.40 s touches a window from 0.42 to 0.43 s, but
                // not one that starts at 0.44 s.
                if (c <= b && c + 0.03 >= a)
                    return true;
            }
            return false;
        });
    }
    std::vector<NoteEntendue> entendues;
    // std::clock counts processor time used by the process, not elapsed time, so waiting for the
    // machine's other work is not charged to the detector.
    const std::clock_t avant = std::clock();
    const std::vector<float> &e = s.rendu.echantillons;
    for (size_t i = 0; i < e.size(); i += 480) {
        // The last block holds what is left: 1000 samples are given as 480, 480 and 40.
        const qsizetype nb = qsizetype(std::min<size_t>(480, e.size() - i));
        const Instant debut(std::chrono::duration_cast<Horloge::duration>(
                std::chrono::duration<double>(double(i) / BancMicro::Frequence)));
        detecteur.Analyser(
                e.data() + i, nb, debut, [&](const NoteEntendue &n) { entendues.push_back(n); });
    }
    processeur += double(std::clock() - avant) / CLOCKS_PER_SEC;
    son += double(e.size()) / BancMicro::Frequence;
    for (const NoteJouee &note : s.notes) {
        for (const NoteEntendue &n : entendues) {
            const double debut = std::chrono::duration<double>(n.debut.time_since_epoch()).count();
            // A note is matched to the first one heard with the same pitch and a start less than
            // 0.1 s away, and counts once at most. A note played at 0.65 s and decided at 0.71 s
            // adds 60 ms. Unmatched notes add nothing, so this delay describes only the notes
            // found.
            if (n.midi == int(note.midi) && std::abs(debut - note.debut) < 0.1) {
                cumul.detecteur.push_back(
                        (std::chrono::duration<double>(n.decision.time_since_epoch()).count()
                         - note.debut)
                        * 1000);
                break;
            }
        }
    }
}

QString Charge()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    // Keeps the first three fields, the load averages over 1, 5 and 15 minutes, and drops the
    // process counts that follow.
    return QString::fromLatin1(f.readAll()).section(QLatin1Char(' '), 0, 2);
}

void Ligne(const char *nom, const Cumul &c)
{
    // The columns follow the heading printed in main, so order and widths must change in both
    // places together.
    std::printf("%-34s %4d %6.1f %% %4d %4d %4d %4d %4d %6.0f %6.0f %6.0f %6.0f\n",
                nom,
                c.notes,
                c.Part(),
                c.fausses,
                c.octaves,
                c.manquees,
                c.extras,
                c.ecartees,
                BancMicro::Quantile(c.latences, 0.5),
                BancMicro::Quantile(c.latences, 0.99),
                BancMicro::Quantile(c.detecteur, 0.5),
                BancMicro::Quantile(c.datations, 0.99));
    // Shows each row as soon as its sequence ends, even when the output goes to a pipe or a file,
    // where it would otherwise be buffered for minutes.
    std::fflush(stdout);
}

// Answers per minute from `secondes` of sound with no note at all.
double FaussesParMinute(BancMicro::Serveur &serveur,
                        Rendu rendu,
                        bool porte,
                        const std::vector<double> &clics,
                        int &reponses)
{
    auto calendrier = std::make_shared<BancMicro::Calendrier>();
    calendrier->clics = clics;
    EntreeMicro entree;
    if (porte)
        entree.setPorteClic(BancMicro::PorteDe(calendrier));
    QString erreur;
    if (!entree.Ouvrir(QString(), ModeMicro::instrument, 0, &erreur)) {
        std::printf("ÉCHEC : %s\n", qPrintable(erreur));
        // A real rate cannot be negative, so -1 marks an input that did not open; `reponses` then
        // keeps the caller's value.
        return -1;
    }
    const BancMicro::Ecoute ecoute
            = BancMicro::Jouer(serveur, entree, rendu, porte ? calendrier : nullptr);
    // No note is played, so every answer that arrives counts as a false one.
    reponses = int(ecoute.arrivees.size());
    // The duration comes from the number of samples, not from the time the playback took: 30 s of
    // sound is 0.5 minute, so 3 answers make 6 per minute.
    const double minutes = double(rendu.echantillons.size()) / rendu.frequence / 60;
    return reponses / minutes;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const bool rapide = application.arguments().contains(QStringLiteral("--rapide"));
    for (const char *programme : {"pulseaudio", "pactl", "pacat", "parec"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(programme)).isEmpty()) {
            std::printf("ÉCHEC : %s n’est pas installé\n", programme);
            return 1;
        }
    }
    if (Clic().empty()) {
        std::printf("ÉCHEC : le clic du métronome est illisible\n");
        return 1;
    }
    BancMicro::Serveur serveur;
    const QString erreur = serveur.Preparer();
    if (!erreur.isEmpty()) {
        std::printf("ÉCHEC : serveur de son : %s\n", qPrintable(erreur));
        return 1;
    }
    std::printf("Micro, par un serveur PulseAudio privé (pacat --latency-msec=10) ; charge au "
                "début (1, 5, 15 min) : %s\n",
                qPrintable(Charge()));
    std::printf("%-34s %4s %8s %4s %4s %4s %4s %4s %6s %6s %6s %6s\n",
                "séquence",
                "notes",
                "justes",
                "faus",
                "oct",
                "manq",
                "extr",
                "écar",
                "lat50",
                "lat99",
                "dét50",
                "dat99");

    std::map<Condition, Cumul> parCondition;
    double processeur = 0, son = 0;
    // Each sequence takes the next seed, so orders and noise vary along the table yet repeat from
    // one run to the next. The full table uses 72 seeds and --rapide 24, so a given row does not
    // have the same seed in both.
    unsigned graine = 1;
    const std::vector<double> cadences
            = rapide ? std::vector<double>{4} : std::vector<double>{1, 2, 4};
    for (Condition condition :
         {Condition::nette, Condition::bruit, Condition::clicsPorte, Condition::clicsExternes}) {
        for (Timbre timbre : {Timbre::flute, Timbre::corde, Timbre::piano}) {
            for (double parSeconde : cadences) {
                for (bool lie : {false, true}) {
                    const Essai s = Composer(timbre, parSeconde, lie, condition, graine++);
                    const bool porte = condition == Condition::clicsPorte;
                    EntreeMicro entree;
                    // The gate is set before the input opens, so it is in place for the first
                    // sound.
                    if (porte)
                        entree.setPorteClic(BancMicro::PorteDe(s.calendrier));
                    QString message;
                    if (!entree.Ouvrir(QString(), ModeMicro::instrument, 0, &message)) {
                        std::printf("ÉCHEC : %s\n", qPrintable(message));
                        return 1;
                    }
                    // With external clicks the calendar is withheld here as well as from the gate:
                    // the clicks are in the sound, but nothing announces them.
                    const BancMicro::Ecoute ecoute = BancMicro::Jouer(
                            serveur, entree, s.rendu, porte ? s.calendrier : nullptr);
                    entree.Fermer();
                    if (!ecoute.reussie) {
                        std::printf("ÉCHEC : %s\n", qPrintable(ecoute.erreur));
                        return 1;
                    }
                    Cumul cumul;
                    cumul.Ajouter(BancMicro::Evaluer(s.notes, ecoute));
                    // The same `porte` is passed on, so the detector alone works under the same
                    // conditions as it did through the server.
                    SansServeur(s, porte, cumul, processeur, son);
                    const QByteArray nom
                            = QStringLiteral("%1, %2, %3/s, %4")
                                      .arg(QString::fromUtf8(NomDeCondition(condition)),
                                           QString::fromLatin1(NomDeTimbre(timbre)))
                                      .arg(parSeconde)
                                      .arg(lie ? QStringLiteral("lié") : QStringLiteral("détaché"))
                                      .toUtf8();
                    Ligne(nom.constData(), cumul);
                    parCondition[condition].Ajouter(cumul);
                }
            }
        }
    }

    std::printf("\n");
    Cumul tout;
    for (auto &[condition, cumul] : parCondition) {
        Ligne(QStringLiteral("total %1")
                      .arg(QString::fromUtf8(NomDeCondition(condition)))
                      .toUtf8()
                      .constData(),
              cumul);
        tout.Ajouter(cumul);
    }
    Ligne("total", tout);

    // Nothing to answer: silence, noise, clicks.
    const double duree = rapide ? 15 : 30;
    std::vector<double> clics;
    for (double t = 0.3; t < duree - 0.2; t += 0.25)
        clics.push_back(t);
    Rendu silence = Rendre({}, Timbre::flute, BancMicro::Frequence, duree);
    // Noise and clicks are added to copies, so `silence` itself stays empty for its own
    // measurement.
    Rendu bruit = silence;
    AjouterBruit(bruit, 0, 77, -40);
    Rendu cliquetis = silence;
    AjouterBruit(cliquetis, 0, 78, -50);
    for (double t : clics)
        AjouterClic(cliquetis, Clic(), t, 1.0f);
    int rSilence = 0, rBruit = 0, rExternes = 0, rPorte = 0;
    const double fSilence = FaussesParMinute(serveur, silence, false, {}, rSilence);
    const double fBruit = FaussesParMinute(serveur, bruit, false, {}, rBruit);
    // The same sound is played twice, first without and then with the gate, so a difference
    // between the two rates points to what the gate does.
    const double fExternes = FaussesParMinute(serveur, cliquetis, false, clics, rExternes);
    const double fPorte = FaussesParMinute(serveur, cliquetis, true, clics, rPorte);
    std::printf("\nRéponses sans note jouée, par minute (%g s de chaque) : silence %.1f, bruit "
                "blanc à -40 dBFS %.1f, clics 4/s sur bruit (externe) %.1f, (intégré) %.1f\n",
                duree,
                fSilence,
                fBruit,
                fExternes,
                fPorte);
    std::printf("Détecteur seul : %.2f %% d’un cœur (%.0f s de son en %.2f s de processeur)\n",
                100 * processeur / son,
                son,
                processeur);
    std::printf("Charge à la fin (1, 5, 15 min) : %s\n\n", qPrintable(Charge()));

    const Cumul &nette = parCondition[Condition::nette];
    const Cumul &bruitee = parCondition[Condition::bruit];
    // Counts surplus answers in both kinds of sequence with clicks, plus those given to clicks
    // alone. An extra answer there counts whatever set it off.
    const int extrasClics = parCondition[Condition::clicsPorte].extras
                            + parCondition[Condition::clicsExternes].extras + rExternes + rPorte;
    AfficherCible(QStringLiteral("notes justes, sons nets : %1 %")
                          .arg(nette.Part(), 0, 'f', 1)
                          .toStdString(),
                  ">= 99 %",
                  nette.Part() >= 99);
    AfficherCible(QStringLiteral("notes justes, bruit à 30 dB : %1 %")
                          .arg(bruitee.Part(), 0, 'f', 1)
                          .toStdString(),
                  ">= 97 %",
                  bruitee.Part() >= 97);
    AfficherCible(QStringLiteral("réponses venues des clics : %1").arg(extrasClics).toStdString(),
                  "0",
                  extrasClics == 0);
    // Taken over all conditions together, noise and clicks included, not over clean sounds only.
    const double mediane = BancMicro::Quantile(tout.latences, 0.5);
    AfficherCible(QStringLiteral("latence médiane, de l’attaque à la réponse : %1 ms (p99 %2 ms)")
                          .arg(mediane, 0, 'f', 0)
                          .arg(BancMicro::Quantile(tout.latences, 0.99), 0, 'f', 0)
                          .toStdString(),
                  "< 80 ms",
                  mediane < 80);
    serveur.Finir();
    // A missed target shows in the report but does not change the exit status; 1 is kept for a run
    // that could not be carried out.
    return 0;
}
