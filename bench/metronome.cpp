// The metronome as a listener hears it. A PulseAudio of this program's own plays into a null
// sink whose monitor is recorded (parec, 2 ms fragments) while the real main window runs an
// exercise of N clicks, one tick of P ms, a display on every tick: through the integrated
// output, then through each external player installed (aplay through ALSA's pulse plugin,
// paplay, sox's play), one after the other on the same server. For each: the clicks heard and
// lost, each onset's distance from the best-fitting grid, and how far each display is from its
// click as heard.
//
//   bench_metronome [--clics N] [--periode P]

#include "app/portelecteurfrm.h"
#include "bench/banc.h"
#include "commun/ecoute.h"
#include "commun/serveurson.h"
#include "sound/mixeurclics.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

// Counts the heap blocks that one thread asks for: the integrated output's own thread, named
// "metronome" (libpulse's, which mixes the clicks). Every other thread allocates uncounted.
extern "C" {
void *__libc_malloc(size_t taille);
void *__libc_calloc(size_t nombre, size_t taille);
void *__libc_realloc(void *bloc, size_t taille);
void *__libc_memalign(size_t alignement, size_t taille);
}

namespace {

std::atomic<pid_t> filSurveille{0};
std::atomic<long long> blocsDuFil{0};
thread_local pid_t monFil = 0;

void Compter()
{
    if (monFil == 0)
        monFil = pid_t(syscall(SYS_gettid));
    if (monFil == filSurveille.load(std::memory_order_relaxed))
        blocsDuFil.fetch_add(1, std::memory_order_relaxed);
}

} // namespace

extern "C" {
void *malloc(size_t taille)
{
    Compter();
    return __libc_malloc(taille);
}
void *calloc(size_t nombre, size_t taille)
{
    Compter();
    return __libc_calloc(nombre, taille);
}
void *realloc(void *bloc, size_t taille)
{
    Compter();
    return __libc_realloc(bloc, taille);
}
void *memalign(size_t alignement, size_t taille)
{
    Compter();
    return __libc_memalign(alignement, taille);
}
void *aligned_alloc(size_t alignement, size_t taille)
{
    Compter();
    return __libc_memalign(alignement, taille);
}
int posix_memalign(void **bloc, size_t alignement, size_t taille)
{
    Compter();
    *bloc = __libc_memalign(alignement, taille);
    return *bloc ? 0 : ENOMEM;
}
}

namespace {

using namespace std::chrono_literals;

struct Chemin
{
    QString nom;
    SortieMetronome sortie = SortieMetronome::externe;
    QString lecteur; // the external player's name
};

struct Mesure
{
    QString nom;
    int entendus = 0;
    int perdus = 0;
    std::vector<double> ecarts;    // ms, from the fitted grid
    double periode = 0;            // ms, of the fitted grid
    std::vector<double> decalages; // ms, display minus the click as heard
    int interruptions = 0;
    double blocsParSeconde = -1; // heap blocks of the output's thread, integrated only
    QString erreur;
};

QString Charge()
{
    QFile charge(QStringLiteral("/proc/loadavg"));
    charge.open(QIODevice::ReadOnly);
    return QString::fromLatin1(charge.readAll().trimmed());
}

void Attendre(int ms)
{
    QEventLoop boucle;
    QTimer::singleShot(ms, Qt::PreciseTimer, &boucle, &QEventLoop::quit);
    boucle.exec();
}

// The thread named "metronome", from the kernel's list of this process's threads.
pid_t FilDuMetronome()
{
    const QStringList fils
            = QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &fil : fils) {
        QFile nom(QStringLiteral("/proc/self/task/%1/comm").arg(fil));
        if (nom.open(QIODevice::ReadOnly) && nom.readAll().trimmed() == "metronome")
            return pid_t(fil.toInt());
    }
    return 0;
}

// What the stream's own code asks of the heap: the mixing of 20 ms buffers as the output pulls
// them, counted on this thread.
constexpr int TamponsDuMelange = 10000;

long long BlocsDuMelange(const QString &son)
{
    const auto clic = LireSonClic(son);
    if (!clic)
        return -1;
    MixeurClics mixeur(CalendrierClics({10, 1, 4}, 48000),
                       AdapterSonClic(*clic, 48000, 2),
                       {0.5f, 1.0f},
                       QAudioFormat::Float);
    std::vector<char> tampon(std::size_t(960 * mixeur.OctetsParTrame()));
    filSurveille = pid_t(syscall(SYS_gettid));
    blocsDuFil = 0;
    for (int i = 0; i < TamponsDuMelange; ++i)
        mixeur.Produire(tampon.data(), qint64(tampon.size()));
    filSurveille = 0;
    return blocsDuFil.exchange(0);
}

std::vector<double> Absolues(const std::vector<double> &valeurs)
{
    std::vector<double> absolues;
    for (const double v : valeurs)
        absolues.push_back(std::abs(v));
    return absolues;
}

Mesure Mesurer(const Chemin &chemin,
               const ServeurSon &serveur,
               const QTemporaryDir &dossier,
               const QString &son,
               int clics,
               int periode)
{
    Mesure m;
    m.nom = chemin.nom;
    Enregistreur enregistreur;
    if (!enregistreur.Demarrer(serveur.Environnement(), QStringLiteral("puits.monitor"))) {
        m.erreur = QStringLiteral("rien n'a pu être enregistré");
        return m;
    }
    // The player alone on PATH: the program takes the first of its list that it finds.
    const QByteArray path = qgetenv("PATH");
    if (!chemin.lecteur.isEmpty()) {
        const QString bin = dossier.filePath(QStringLiteral("bin-") + chemin.lecteur);
        QDir().mkpath(bin);
        QFile::link(QStandardPaths::findExecutable(chemin.lecteur), bin + '/' + chemin.lecteur);
        qputenv("PATH", bin.toLocal8Bit());
    }

    TPortelecteurForm fenetre;
    fenetre.show();
    Parametres &p = fenetre.parametres();
    p.Intervalle = quint16(periode);
    p.DureeMetronome = quint16(periode);
    p.UseMetronome = true;
    p.fPathToSoundFile = son;
    fenetre.exercice().Initialiser();
    fenetre.extras().Metronome = chemin.sortie;
    std::vector<Instant> affichages;
    affichages.reserve(std::size_t(clics) + 16);
    QObject::connect(&fenetre, &TPortelecteurForm::affichageMontre, &fenetre, [&](Instant quand) {
        affichages.push_back(quand);
    });

    fenetre.btLancerClick();
    QElapsedTimer duree;
    duree.start();
    if (chemin.sortie == SortieMetronome::integre) {
        filSurveille = FilDuMetronome();
        blocsDuFil = 0;
    }
    const qint64 limite = qint64(clics) * periode * 2 + 5000;
    while (int(affichages.size()) < clics && duree.elapsed() < limite)
        Attendre(5);
    const long long blocs = blocsDuFil.exchange(0);
    const double secondes = double(duree.elapsed()) / 1000.0;
    filSurveille = 0;
    m.interruptions = fenetre.metronome() ? fenetre.metronome()->Interruptions() : 0;
    fenetre.btLancerClick();
    if (chemin.sortie == SortieMetronome::integre)
        m.blocsParSeconde = double(blocs) / secondes;
    // The last player ends.
    Attendre(chemin.lecteur.isEmpty() ? 100 : 1500);
    enregistreur.Arreter();
    qputenv("PATH", path);

    const int taux = enregistreur.Taux();
    const double pas = double(periode) * taux / 1000.0;
    const std::vector<qint64> attaques = Attaques(enregistreur.Son(), 0.2, qint64(pas / 5));
    const Grille grille = AjusterGrille(attaques, pas);
    if (attaques.size() < 2) {
        m.perdus = clics;
        m.erreur = QStringLiteral("%1 clic(s) entendu(s)").arg(attaques.size());
        return m;
    }
    m.periode = grille.periode * 1000.0 / taux;
    for (const double e : grille.ecarts)
        m.ecarts.push_back(e * 1000.0 / taux);

    // The first onset heard is taken for click 0: a player's delay may exceed a period under
    // load, so that no nearer display can be trusted to be its own.
    for (std::size_t i = 0; i < attaques.size(); ++i) {
        const qint64 k = grille.rangs[i];
        if (k >= qint64(affichages.size()) || k >= clics)
            continue;
        const Instant clic = enregistreur.InstantDe(double(attaques[i]));
        const auto ecart = affichages[std::size_t(k)] - clic;
        m.decalages.push_back(std::chrono::duration<double, std::milli>(ecart).count());
    }
    m.entendus = int(std::min<std::size_t>(m.decalages.size(), std::size_t(clics)));
    m.perdus = clics - m.entendus;
    return m;
}

QString Trois(const std::vector<double> &valeurs, bool signe)
{
    const std::vector<double> absolues = Absolues(valeurs);
    return QStringLiteral("%1 / %2 / %3")
            .arg(signe ? Centile(valeurs, 0.5) : Centile(absolues, 0.5), 6, 'f', 2)
            .arg(Centile(absolues, 0.99), 6, 'f', 2)
            .arg(Centile(absolues, 1.0), 6, 'f', 2);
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
    QTemporaryDir dossier;
    // The program's settings, ALSA's configuration and the players' homes: all of our own.
    qputenv("HOME", dossier.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (dossier.path() + QStringLiteral("/config")).toLocal8Bit());
    QFile asoundrc(dossier.filePath(QStringLiteral(".asoundrc")));
    asoundrc.open(QIODevice::WriteOnly);
    asoundrc.write("pcm.!default { type pulse }\nctl.!default { type pulse }\n");
    asoundrc.close();
    ServeurSon serveur;
    QString erreur;
    if (!ServeurSon::Disponible() || !serveur.Demarrer({QStringLiteral("puits")}, &erreur)) {
        std::printf("Pas de serveur de son : %s\n", qPrintable(erreur));
        return 1;
    }
    PlateformeHorsEcran();
    QApplication app(argc, argv);
    QCommandLineParser options;
    options.addOption({QStringLiteral("clics"),
                       QStringLiteral("Clics par sortie."),
                       QStringLiteral("N"),
                       QStringLiteral("60")});
    options.addOption({QStringLiteral("periode"),
                       QStringLiteral("Tic en ms."),
                       QStringLiteral("P"),
                       QStringLiteral("250")});
    options.addHelpOption();
    options.process(app);
    const int clics = std::max(options.value(QStringLiteral("clics")).toInt(), 4);
    const int periode = std::clamp(options.value(QStringLiteral("periode")).toInt(), 100, 2000);

    const QString son = dossier.filePath(QStringLiteral("SonMetronome0.wav"));
    QFile::copy(QStringLiteral(SON_METRONOME), son);
    const long long blocsDuMelange = BlocsDuMelange(son);

    QList<Chemin> chemins{{QStringLiteral("intégrée"), SortieMetronome::integre, {}}};
    for (const char *lecteur : {"aplay", "paplay", "play"}) {
        const QString nom = QString::fromLatin1(lecteur);
        if (!QStandardPaths::findExecutable(nom).isEmpty())
            chemins.append({nom, SortieMetronome::externe, nom});
        else
            std::printf("%s n'est pas installé : il n'est pas mesuré.\n", lecteur);
    }

    std::printf("Métronome : %d clics, un tic de %d ms et un affichage à chaque tic, sur un "
                "PulseAudio privé (puits nul de 48 kHz, moniteur enregistré par fragments de 2 "
                "ms) ; charge au départ : %s\n",
                clics,
                periode,
                qPrintable(Charge()));
    std::fflush(stdout);
    QList<Mesure> mesures;
    for (const Chemin &chemin : chemins)
        mesures.append(Mesurer(chemin, serveur, dossier, son, clics, periode));

    // QString pads by characters, printf by bytes: "intégrée" would lose its column.
    const auto ligne = [](const QStringList &cases) {
        const QList<int> largeurs{10, 9, 7, 28, 11, 29};
        QString texte;
        for (int i = 0; i < cases.size(); ++i)
            texte += cases[i].leftJustified(largeurs[i]) + QLatin1Char(' ');
        std::printf("%s\n", qPrintable(texte.trimmed()));
    };
    std::printf("\n");
    ligne({QStringLiteral("Sortie"),
           QStringLiteral("Entendus"),
           QStringLiteral("Perdus"),
           QStringLiteral("Écart grille méd/p99/max ms"),
           QStringLiteral("Période ms"),
           QStringLiteral("Affichage−clic méd/p99/max ms")});
    for (const Mesure &m : mesures) {
        if (!m.erreur.isEmpty() && m.ecarts.empty()) {
            ligne({m.nom, m.erreur});
            continue;
        }
        ligne({m.nom,
               QStringLiteral("%1/%2").arg(m.entendus).arg(clics),
               QString::number(m.perdus),
               Trois(m.ecarts, false),
               QString::number(m.periode, 'f', 4),
               Trois(m.decalages, true)});
    }
    std::printf("Charge à la fin : %s\n\n", qPrintable(Charge()));

    const Mesure &integree = mesures.first();
    if (integree.ecarts.empty()) {
        std::printf("La sortie intégrée n'a rien fait entendre.\n");
        return 1;
    }
    std::printf("Sortie intégrée : %d trou(s) dans le flux ; %.1f blocs du tas par seconde sur "
                "son fil, tous demandés par libpulse (le mélange : %lld pour %d tampons)\n",
                integree.interruptions,
                integree.blocsParSeconde,
                blocsDuMelange,
                TamponsDuMelange);
    const double c99 = Centile(integree.ecarts, 0.99);
    AfficherCible(QStringLiteral("Sortie intégrée : %1 clics sur %2, 99e centile de l'écart à la "
                                 "grille %3 ms")
                          .arg(integree.entendus)
                          .arg(clics)
                          .arg(c99, 0, 'f', 3),
                  QStringLiteral("tous, au plus 1 ms"),
                  integree.perdus == 0 && c99 <= 1.0);
    AfficherCible(
            QStringLiteral("Sortie intégrée : période %1 ms").arg(integree.periode, 0, 'f', 4),
            QStringLiteral("%1 ms à 0,1 ms près").arg(periode),
            std::abs(integree.periode - periode) <= 0.1);
    const double mediane = Centile(integree.decalages, 0.5);
    AfficherCible(QStringLiteral("Sortie intégrée : affichage après son clic de %1 ms (médiane), "
                                 "99e centile %2 ms")
                          .arg(mediane, 0, 'f', 2)
                          .arg(Centile(Absolues(integree.decalages), 0.99), 0, 'f', 2),
                  QStringLiteral("médiane à moins de 10 ms"),
                  std::abs(mediane) <= 10.0);
    return 0;
}
