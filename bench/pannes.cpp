// The microphone through a sound server that dies and comes back. A PulseAudio of this
// program's own is killed (SIGKILL, as a crash) and started again N times during a run of D
// minutes, while the real main window checks answers played into its microphone, one display
// at a time (« Avancer à mon rythme »). After each return a flute plays Mi4 three times, the
// display's three notes: the input is stuck unless they are answered. For each restart: how long
// until the loss was said, how long from the server's return until the input was heard again,
// and whether the notes were answered; and the program's resident size, threads and open files,
// which must stay flat.
//
//   bench_pannes [--redemarrages N] [--duree MIN]

#include "../tests/inputs/sonsmicro.h"
#include "app/portelecteurfrm.h"
#include "bench/banc.h"
#include "commun/serveurson.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Both the silence and the flute are played into this sink, and the microphone is made from it, so
// what pacat plays here is what the window hears.
const QString Puits = QStringLiteral("entree");
// The same name is given to the server at each start and to the window once, so the device that
// comes back after a restart bears the name the window was set to.
const QString Micro = QStringLiteral("micro");

// Runs a local event loop instead of sleeping, so the window's timers, signals and sound input go
// on being served during the wait. Code that waits here must expect its slots to run meanwhile.
void Attendre(int ms)
{
    QEventLoop boucle;
    QTimer::singleShot(ms, Qt::PreciseTimer, &boucle, &QEventLoop::quit);
    boucle.exec();
}

// Waits until `fait()`, at most `ms`; whether it came.
bool AttendreQue(const std::function<bool()> &fait, int ms)
{
    // The condition is tested before the clock, so one that already holds returns true at once,
    // whatever `ms` is.
    QElapsedTimer duree;
    duree.start();
    while (!fait()) {
        if (duree.elapsed() > ms)
            return false;
        // The polling step sets the resolution: a delay measured through this function can read
        // about 5 ms too long, or more if a handler keeps the loop busy.
        Attendre(5);
    }
    return true;
}

// The kernel's line without its final newline, which would split the report's line; empty if it
// can't be read.
QString Charge()
{
    QFile charge(QStringLiteral("/proc/loadavg"));
    charge.open(QIODevice::ReadOnly);
    return QString::fromLatin1(charge.readAll().trimmed());
}

// The resident size in KiB, from the kernel.
long RssKio()
{
    QFile etat(QStringLiteral("/proc/self/status"));
    if (!etat.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &ligne : etat.readAll().split('\n')) {
        // A line such as "VmRSS:   51200 kB" loses its six-character label, then its padding, and
        // the first word left, 51200, is the size.
        if (ligne.startsWith("VmRSS:"))
            return ligne.mid(6).trimmed().split(' ').first().toLong();
    }
    // As when the file can't be opened, -1 means unknown, not a size.
    return -1;
}

// Counts what a directory holds, here the threads or descriptors that /proc lists. QDir::System is
// needed for descriptors: sockets and pipes appear there as links to no real path, which QDir
// leaves out otherwise.
qsizetype Entrees(const QString &dossier)
{
    return QDir(dossier).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).size();
}

// The private server, the microphone on it and the silence that keeps it running.
class Son
{
public:
    // The silence is a client of the server, so it ends first; this also leaves no running child
    // for QProcess to destroy.
    ~Son()
    {
        Couper();
        m_serveur.Arreter();
    }

    // Serves for the first start and for each return after Tuer. It comes back true only once the
    // server runs, the silence has started and the microphone has been added; otherwise `erreur`
    // tells what failed.
    bool Demarrer(QString *erreur)
    {
        // Only the first start names the sinks and their format; later ones go through Redemarrer.
        // A failed first start leaves m_demarre false, so the next call would again be a first
        // one.
        const bool demarre = m_demarre
                                     ? m_serveur.Redemarrer(erreur)
                                     : m_serveur.Demarrer({QStringLiteral("sortie"), Puits},
                                                          erreur,
                                                          QStringLiteral("rate=48000 channels=1"));
        if (!demarre)
            return false;
        m_demarre = true;
        // The pacat of the killed server may not have ended yet, and QProcess refuses to start
        // while its process is still running.
        Couper();
        m_silence.setProcessEnvironment(m_serveur.Environnement());
        // Zero bytes read as float32le are samples of 0.0: an endless silence, sent as fast as the
        // server takes it.
        m_silence.setStandardInputFile(QStringLiteral("/dev/zero"));
        m_silence.start(QStringLiteral("pacat"),
                        {QStringLiteral("--latency-msec=10"),
                         QStringLiteral("--device=") + Puits,
                         QStringLiteral("--format=float32le"),
                         QStringLiteral("--rate=48000"),
                         QStringLiteral("--channels=1")});
        if (!m_silence.waitForStarted(5000) || !m_serveur.AjouterMicro(Micro, Puits)) {
            *erreur = QStringLiteral("pacat ou module-remap-source : ") + m_serveur.Journal();
            return false;
        }
        return true;
    }

    // Leaves m_silence and m_demarre as they are: the next Demarrer clears the first and, because
    // of the second, restarts instead of starting anew.
    void Tuer() { m_serveur.Tuer(); }

    // Returns when the sound has been played, or after 15 s, while the window goes on listening.
    // If pacat can't start it returns silently, and the caller sees it as notes left unanswered.
    void Jouer(const SonsMicro::Rendu &son)
    {
        QProcess pacat;
        pacat.setProcessEnvironment(m_serveur.Environnement());
        pacat.start(QStringLiteral("pacat"),
                    {QStringLiteral("--latency-msec=100"),
                     QStringLiteral("--device=") + Puits,
                     QStringLiteral("--format=float32le"),
                     QStringLiteral("--rate=%1").arg(son.frequence),
                     QStringLiteral("--channels=1")});
        if (!pacat.waitForStarted(5000))
            return;
        // QProcess only queues these bytes; they leave as its events are handled. Closing the
        // channel takes effect once they are written, and that end of input is what makes pacat
        // finish.
        pacat.write(reinterpret_cast<const char *>(son.echantillons.data()),
                    qint64(son.echantillons.size() * sizeof(float)));
        pacat.closeWriteChannel();
        // waitForFinished would block this thread, and the window with it, just while the notes
        // are sounding.
        AttendreQue([&] { return pacat.state() == QProcess::NotRunning; }, 15000);
    }

private:
    void Couper()
    {
        if (m_silence.state() != QProcess::NotRunning) {
            m_silence.kill();
            m_silence.waitForFinished(3000);
        }
    }

    ServeurSon m_serveur;
    QProcess m_silence;
    bool m_demarre = false;
};

// What one restart gave. A delay stays at -1 when its message didn't come within 10 s, and the
// summary then leaves it out of the medians and maxima.
struct Redemarrage
{
    qint64 ditMs = -1;    // from the kill to the loss said
    qint64 reprisMs = -1; // from the server's return to the input heard again
    bool repondu = false; // the three notes played then were answered
    int messages = 0;     // how many times the loss and the return were said
    long rssKio = 0;      // before the kill
    qsizetype fils = 0;
    qsizetype fichiers = 0;
};

// The number of right answers at the head of the score's text: "Justes 12 " followed by anything
// gives 12. Text that doesn't begin so gives -1, which stays distinct from no right answer.
int Justes(const QString &score)
{
    static const QRegularExpression justes(QStringLiteral("^Justes (\\d+) "));
    const QRegularExpressionMatch m = justes.match(score);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// Sorts its own copy, so the caller's order is kept. With an even count it takes the upper of the
// two middle values: 10, 20, 30, 40 gives 30. An empty list gives -1.
double Mediane(std::vector<qint64> valeurs)
{
    if (valeurs.empty())
        return -1;
    std::sort(valeurs.begin(), valeurs.end());
    return double(valeurs[valeurs.size() / 2]);
}

void AfficherCible(const QString &figure, const QString &cible, bool atteinte)
{
    std::printf("%-16s %s   (cible : %s)\n",
                atteinte ? "[cible atteinte]" : "[CIBLE MANQUÉE]",
                qPrintable(figure),
                qPrintable(cible));
}

} // namespace

int main(int argc, char *argv[])
{
    // Declared first so that it is destroyed last: the directory outlives the server and the
    // window that use it. The variables are set before QApplication exists, and child processes
    // inherit them.
    QTemporaryDir maison;
    qputenv("HOME", maison.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (maison.path() + QStringLiteral("/config")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", (maison.path() + QStringLiteral("/donnees")).toLocal8Bit());
    if (!ServeurSon::Disponible()) {
        std::printf("pulseaudio ou pactl n'est pas installé\n");
        return 1;
    }
    PlateformeHorsEcran();
    QApplication app(argc, argv);
    QCommandLineParser options;
    options.addOption({QStringLiteral("redemarrages"),
                       QStringLiteral("Redémarrages du serveur."),
                       QStringLiteral("N"),
                       QStringLiteral("20")});
    options.addOption({QStringLiteral("duree"),
                       QStringLiteral("Durée en minutes."),
                       QStringLiteral("MIN"),
                       QStringLiteral("10")});
    options.addHelpOption();
    options.process(app);
    // Text that isn't a number converts to 0, so it ends up at the minimum here, as does the
    // duration below.
    const int redemarrages = std::max(options.value(QStringLiteral("redemarrages")).toInt(), 1);
    const double minutes = std::max(options.value(QStringLiteral("duree")).toDouble(), 0.5);
    // One slice more than there are restarts, so the run goes on after the last one. By default
    // 600000 / 21 gives 28571 ms, and the twentieth kill falls at about 571 s of 600.
    const qint64 periodeMs = qint64(minutes * 60000) / (redemarrages + 1);

    Son son;
    QString erreur;
    if (!son.Demarrer(&erreur)) {
        std::printf("Pas de serveur de son : %s\n", qPrintable(erreur));
        return 1;
    }
    const SonsMicro::Rendu troisMi = SonsMicro::Rendre(
            {{64, 0.3, 0.4}, {64, 0.9, 0.4}, {64, 1.5, 0.4}}, SonsMicro::Timbre::flute, 48000, 2.2);

    TPortelecteurForm f;
    f.show();
    Parametres &p = f.parametres();
    p.NoteBasse = 30; // Mi4 alone, three to a display
    p.NoteHaute = 30;
    p.NbNotesParmesure = 3;
    p.UseMetronome = false;
    p.Intervalle = 1500;
    f.extras().Verif = Verification::micro;
    f.extras().Micro = Micro;
    f.extras().AMonRythme = true;
    f.exercice().Initialiser();
    int affichages = 0;
    QObject::connect(&f, &TPortelecteurForm::affichageMontre, &f, [&] { ++affichages; });
    // The loss and the return are told apart by order alone: after a kill, the first new message
    // counts as the loss and the second as the return.
    QStringList dits;
    QObject::connect(&f.reponses(),
                     &GestionDesReponses::avertissement,
                     &f,
                     [&](const QString &message) { dits << message; });
    const auto score = [&f] {
        return f.findChild<QLabel *>(QStringLiteral("lblScore"))->text();
    };

    std::printf("Endurance du microphone : %d redémarrages du serveur de son (SIGKILL, 1 s "
                "d'arrêt) en %.1f min, un toutes les %.1f s ; charge au départ : %s\n",
                redemarrages,
                minutes,
                double(periodeMs) / 1000,
                qPrintable(Charge()));
    std::fflush(stdout);
    // Started before the first check, so the time that check takes is part of the first slice.
    QElapsedTimer horloge;
    horloge.start();
    f.btLancerClick();
    f.Timer1Timer();
    if (!f.reponses().Verifie()) {
        std::printf("Le microphone ne s'ouvre pas : %s\n", qPrintable(dits.join(' ')));
        return 1;
    }
    // Before the first fault the input answers as it should.
    son.Jouer(troisMi);
    // Proves the whole path from pacat to the score while nothing has failed yet; without it, an
    // input that never worked would look like one blocked by a restart.
    if (!AttendreQue([&] { return Justes(score()) >= 3; }, 5000)) {
        std::printf("Le microphone n'entend pas les notes jouées : « %s »\n", qPrintable(score()));
        return 1;
    }
    const long rssDepart = RssKio();

    std::vector<Redemarrage> mesures;
    for (int i = 1; i <= redemarrages; ++i) {
        // Deadlines count from the start of the run, not from the previous restart, so a slow
        // round doesn't shift the later ones. If a round overran its slice, the next begins at
        // once.
        AttendreQue([&] { return horloge.elapsed() >= i * periodeMs; }, int(periodeMs) + 60000);
        Redemarrage r;
        r.rssKio = RssKio();
        r.fils = Entrees(QStringLiteral("/proc/self/task"));
        r.fichiers = Entrees(QStringLiteral("/proc/self/fd"));
        const qsizetype avant = dits.size();
        // The score accumulates over the run, so this round is judged by its gain, not by its
        // value.
        const int justes = Justes(score());

        QElapsedTimer depuis;
        son.Tuer();
        depuis.start();
        if (AttendreQue([&] { return dits.size() > avant; }, 10000))
            r.ditMs = depuis.elapsed();
        // The server stays down for one more second after the loss was said, or after the 10 s
        // given to it.
        Attendre(1000);
        if (!son.Demarrer(&erreur)) {
            std::printf("Le serveur ne redémarre pas : %s\n", qPrintable(erreur));
            break;
        }
        // Timed from the end of Demarrer, when the microphone is already there, so the server's
        // own starting time isn't counted.
        depuis.restart();
        // Two messages since the kill are needed. With 4 before it, the loss makes 5 and the
        // return 6.
        if (AttendreQue([&] { return dits.size() > avant + 1; }, 10000))
            r.reprisMs = depuis.elapsed();
        // Checked again from the next display on.
        const int affiche = affichages;
        AttendreQue([&] { return affichages > affiche; }, 5000);
        son.Jouer(troisMi);
        // With 12 right answers before the kill, 15 are needed. Jouer has already waited for the
        // sound to end, so the 5 s run from there.
        r.repondu = AttendreQue([&] { return Justes(score()) >= justes + 3; }, 5000);
        // Counted at the end of the round, so a message repeated after the return is included.
        r.messages = int(dits.size() - avant);
        mesures.push_back(r);
        std::printf("%2d  perte dite en %4lld ms, reprise en %5lld ms, notes %s, %d message(s), "
                    "%ld Kio, %lld fils, %lld fichiers\n",
                    i,
                    r.ditMs,
                    r.reprisMs,
                    r.repondu ? "répondues" : "PERDUES",
                    r.messages,
                    r.rssKio,
                    qint64(r.fils),
                    qint64(r.fichiers));
        std::fflush(stdout);
    }
    f.btLancerClick();
    f.reponses().journal().Attendre();
    const long rssFin = RssKio();

    // What the journal kept: answered notes, and missed ones (at most the display on screen at
    // each loss).
    int repondues = 0;
    int manquees = 0;
    {
        // This block destroys the query and the connection before removeDatabase, which Qt
        // requires to be called with neither still in use.
        QSqlDatabase base
                = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bilan"));
        base.setDatabaseName(CheminDuJournal());
        if (base.open()) {
            QSqlQuery q(base);
            // Gives at most two rows: 1 with the count of rows whose genre is set (answered), 0
            // with the others (missed). A kind that is absent leaves its counter at 0.
            q.exec(QStringLiteral("SELECT genre IS NOT NULL, COUNT(*) FROM reponses GROUP BY 1"));
            while (q.next())
                (q.value(0).toBool() ? repondues : manquees) = q.value(1).toInt();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bilan"));

    std::vector<qint64> ditsMs, repris;
    int bloquees = 0, ditsUneFois = 0;
    for (const Redemarrage &r : mesures) {
        if (r.ditMs >= 0)
            ditsMs.push_back(r.ditMs);
        if (r.reprisMs >= 0)
            repris.push_back(r.reprisMs);
        bloquees += r.repondu ? 0 : 1;
        // Exactly two, one for the loss and one for the return: fewer means one went unsaid, more
        // that one was repeated.
        ditsUneFois += r.messages == 2 ? 1 : 0;
    }
    // An empty list gives -1, which is below each limit; the targets therefore also require as
    // many values as restarts asked for.
    const auto maximum = [](const std::vector<qint64> &v) {
        return v.empty() ? -1 : *std::max_element(v.begin(), v.end());
    };
    const Redemarrage premier = mesures.empty() ? Redemarrage() : mesures.front();
    const Redemarrage dernier = mesures.empty() ? Redemarrage() : mesures.back();
    std::printf("\nDurée %.1f min, %d affichages ; résident : %ld Kio avant la première panne, "
                "%ld Kio à la première, %ld Kio à la dernière, %ld Kio à la fin ; fils %lld puis "
                "%lld ; fichiers ouverts %lld puis %lld ; journal : %d notes répondues, %d "
                "manquées ; charge à la fin : %s\n\n",
                double(horloge.elapsed()) / 60000,
                affichages,
                rssDepart,
                premier.rssKio,
                dernier.rssKio,
                rssFin,
                qint64(premier.fils),
                qint64(dernier.fils),
                qint64(premier.fichiers),
                qint64(dernier.fichiers),
                repondues,
                manquees,
                qPrintable(Charge()));
    // Rounds completed, fewer than asked for if the server once failed to return. Comparing the
    // two keeps a run cut short from reaching its targets.
    const int n = int(mesures.size());
    AfficherCible(QStringLiteral("Perte dite : %1 sur %2, médiane %3 ms, au plus %4 ms")
                          .arg(ditsMs.size())
                          .arg(redemarrages)
                          .arg(Mediane(ditsMs))
                          .arg(maximum(ditsMs)),
                  QStringLiteral("chaque fois, en moins de 1 s"),
                  int(ditsMs.size()) == redemarrages && maximum(ditsMs) < 1000);
    AfficherCible(QStringLiteral("Reprise : %1 sur %2, médiane %3 ms, au plus %4 ms")
                          .arg(repris.size())
                          .arg(redemarrages)
                          .arg(Mediane(repris))
                          .arg(maximum(repris)),
                  QStringLiteral("chaque fois, en moins de 2 s"),
                  int(repris.size()) == redemarrages && maximum(repris) < 2000);
    // The text uses %2 twice, and a single arg(n) fills both places, so the third arg goes to %3.
    AfficherCible(QStringLiteral("Entrée bloquée après %1 redémarrage(s) sur %2 ; perte et reprise "
                                 "dites une fois chacune : %3 sur %2")
                          .arg(bloquees)
                          .arg(n)
                          .arg(ditsUneFois),
                  QStringLiteral("jamais bloquée, chaque message une fois"),
                  n == redemarrages && bloquees == 0 && ditsUneFois == n);
    // Three notes for each loss, and one display more: 63 for 20 restarts.
    AfficherCible(
            QStringLiteral("Notes manquées au journal : %1 pour %2 pertes").arg(manquees).arg(n),
            QStringLiteral("au plus l'affichage en cours à chaque perte (3 notes)"),
            manquees <= 3 * (n + 1));
    // The first return grows the size once (by about 2 MiB here), later ones not: flat means no
    // growth from the second fault on.
    const Redemarrage second = mesures.size() > 1 ? mesures[1] : premier;
    const long croissance = dernier.rssKio - second.rssKio;
    // The last measure precedes the last kill, so it covers all returns but that one; the size at
    // the very end is only printed. Threads and files may fall below the first count but not
    // exceed it.
    AfficherCible(QStringLiteral("Résident : %1 Kio de plus à la première reprise, puis %2 Kio de "
                                 "la deuxième panne à la dernière ; fils %3 → %4, fichiers %5 → %6")
                          .arg(second.rssKio - premier.rssKio)
                          .arg(croissance)
                          .arg(premier.fils)
                          .arg(dernier.fils)
                          .arg(premier.fichiers)
                          .arg(dernier.fichiers),
                  QStringLiteral("plat : moins de 1 Mio après la première reprise, ni fil ni "
                                 "fichier de plus"),
                  croissance < 1024 && dernier.fils <= premier.fils
                          && dernier.fichiers <= premier.fichiers);
    // Missed targets are told by their tag only; status 1 is kept for a run that couldn't begin.
    return 0;
}
