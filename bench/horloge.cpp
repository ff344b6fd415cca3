// The steadiness of the real run control's clock, and the program's resident size over a long
// run. The main window runs on the offscreen platform, its sound replaced by a recorder.
//
//   bench_horloge [--duree S]             metronome every 250 ms, displays every 500 ms (60 s)
//   bench_horloge --memoire [--duree S]   heaviest displays every 50 ms (600 s)

#include "app/portelecteurfrm.h"
#include "bench/banc.h"
#include "tests/commun/ecoute.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <numeric>
#include <vector>

namespace {

using Horloge = std::chrono::steady_clock;

// Plays nothing: notes when each metronome tick asked for its sound.
class Horodateur : public LecteurDeSon
{
public:
    Horodateur() { instants.reserve(100000); }
    void MyPlaySound(const QString &) override { instants.push_back(Horloge::now()); }

    std::vector<Horloge::time_point> instants;
};

double Mediane(const std::vector<double> &valeurs)
{
    return Centile(valeurs, 0.5);
}

void AfficherCible(const QString &figure, const QString &cible, bool atteinte)
{
    std::printf("%-16s %s   (cible : %s)\n",
                atteinte ? "[cible atteinte]" : "[CIBLE MANQUÉE]",
                qPrintable(figure),
                qPrintable(cible));
    std::fflush(stdout);
}

QString Charge()
{
    QFile charge(QStringLiteral("/proc/loadavg"));
    charge.open(QIODevice::ReadOnly);
    return QString::fromLatin1(charge.readAll().trimmed());
}

// Resident size in KiB.
long Residente()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> champs = statm.readAll().split(' ');
    return champs.size() > 1 ? champs[1].toLong() * (sysconf(_SC_PAGESIZE) / 1024) : 0;
}

// The window is as wide as the screen: give the offscreen platform an HD screen.
void EcranHorsEcran(const QTemporaryDir &dossier)
{
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        return;
    const QString config = dossier.filePath(QStringLiteral("ecran.json"));
    QFile fichier(config);
    fichier.open(QIODevice::WriteOnly);
    fichier.write(R"({"screens": [{"name": "HD", "x": 0, "y": 0, "width": 1920,)"
                  R"( "height": 1080, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    fichier.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.toLocal8Bit());
}

// Windows over which the clock is compared: the first and last minute, or the first and last
// fifth of a run shorter than two minutes.
double Fenetre(double duree)
{
    return duree >= 120.0 ? 60.0 : duree / 5.0;
}

int MesurerLHorloge(QApplication &app, TPortelecteurForm &fenetre, double duree, QString son)
{
    Horodateur horodateur;
    fenetre.setLecteur(&horodateur);
    Parametres &p = fenetre.parametres();
    p.Intervalle = 500;
    p.DureeMetronome = 250;
    p.UseMetronome = true;
    p.fPathToSoundFile = son;
    fenetre.exercice().Initialiser();
    fenetre.Timer1().setInterval(fenetre.exercice().PeriodeMinuterie());
    const int periode = fenetre.exercice().PeriodeMinuterie();

    Horloge::time_point debut;
    QTimer::singleShot(0, &fenetre, [&] {
        fenetre.btLancerClick();
        // The timer is started last: its grid begins here, give or take microseconds.
        debut = Horloge::now();
        // Precise: a coarse single shot may come 5 % early and cut the last ticks.
        QTimer::singleShot(int(duree * 1000) + periode / 2, Qt::PreciseTimer, &fenetre, [&] {
            fenetre.btLancerClick();
            app.quit();
        });
    });
    std::printf("Horloge : tic de %d ms (métronome à chaque tic, affichage un tic sur %d) "
                "pendant %.0f s ; charge au départ : %s\n",
                periode,
                fenetre.exercice().DefaultNbTopsAffichage,
                duree,
                qPrintable(Charge()));
    std::fflush(stdout);
    app.exec();

    std::vector<double> ecarts;
    std::vector<double> distances;
    std::vector<double> debutDeRun;
    std::vector<double> finDeRun;
    const double fenetreS = Fenetre(duree);
    for (std::size_t n = 0; n < horodateur.instants.size(); ++n) {
        const auto ideal = debut + std::chrono::milliseconds(periode * int(n + 1));
        const std::chrono::duration<double, std::milli> retard = horodateur.instants[n] - ideal;
        const double ecart = retard.count();
        const double t = double(periode) * double(n + 1) / 1000.0;
        ecarts.push_back(ecart);
        distances.push_back(std::abs(ecart));
        if (t <= fenetreS)
            debutDeRun.push_back(ecart);
        if (t > duree - fenetreS)
            finDeRun.push_back(ecart);
    }
    const auto attendus = std::size_t(duree * 1000.0) / std::size_t(periode);
    std::printf("Charge à la fin : %s ; %zu tics sur %zu attendus\n",
                qPrintable(Charge()),
                horodateur.instants.size(),
                attendus);
    if (ecarts.size() < 10) {
        std::printf("Trop peu de tics pour mesurer.\n");
        return 1;
    }
    const double mediane = Mediane(distances);
    const double c99 = Centile(distances, 0.99);
    std::printf("Écart à la grille idéale (début + n × %d ms) : médiane %.3f ms, 99e centile "
                "%.3f ms, max %.3f ms, moyenne signée %+.3f ms\n",
                periode,
                mediane,
                c99,
                Centile(distances, 1.0),
                std::accumulate(ecarts.begin(), ecarts.end(), 0.0) / double(ecarts.size()));
    AfficherCible(QStringLiteral("Régularité de l'horloge : 99e centile de l'écart %1 ms "
                                 "(médiane %2 ms)")
                          .arg(c99, 0, 'f', 3)
                          .arg(mediane, 0, 'f', 3),
                  QStringLiteral("au plus 3 ms"),
                  c99 <= 3.0);
    // The drift is the change of the median offset between the two windows, per minute
    // between their middles.
    const double entreLesFenetres = (duree - fenetreS) / 60.0;
    const double derive = (Mediane(finDeRun) - Mediane(debutDeRun)) / entreLesFenetres;
    const QString figure
            = QStringLiteral("Dérive entre %1 : %2 ms par minute (médianes %3 puis %4 ms)")
                      .arg(duree >= 120.0 ? QStringLiteral("la première et la dernière minute")
                                          : QStringLiteral("le premier et le dernier cinquième"))
                      .arg(derive, 0, 'f', 3)
                      .arg(Mediane(debutDeRun), 0, 'f', 3)
                      .arg(Mediane(finDeRun), 0, 'f', 3);
    // Over less than a minute, a tenth of a millisecond of noise reads as a drift per minute.
    if (duree < 60.0)
        std::printf("%s (mesure trop courte pour en juger)\n", qPrintable(figure));
    else
        AfficherCible(figure, QStringLiteral("moins de 1 ms par minute"), std::abs(derive) < 1.0);
    return 0;
}

int MesurerLaMemoire(QApplication &app, TPortelecteurForm &fenetre, double duree)
{
    Parametres &p = fenetre.parametres();
    Regler(p, Cas::lourd);
    p.Intervalle = 50;
    fenetre.exercice().Initialiser();
    fenetre.Timer1().setInterval(fenetre.exercice().PeriodeMinuterie());

    long affichages = 0;
    QObject::connect(&fenetre.Timer1(), &QTimer::timeout, &fenetre, [&] { ++affichages; });
    const double reference = Fenetre(duree);
    long residenteDeReference = 0;
    long maximum = 0;
    int secondes = 0;
    QTimer echantillons;
    QObject::connect(&echantillons, &QTimer::timeout, &fenetre, [&] {
        ++secondes;
        const long residente = Residente();
        maximum = std::max(maximum, residente);
        if (secondes == int(reference))
            residenteDeReference = residente;
        if (secondes % std::max(1, int(reference)) == 0) {
            std::printf("  %5d s : %ld Kio, %ld affichages\n", secondes, residente, affichages);
            std::fflush(stdout);
        }
        if (secondes >= int(duree)) {
            fenetre.btLancerClick();
            app.quit();
        }
    });
    QTimer::singleShot(0, &fenetre, [&] {
        fenetre.btLancerClick();
        echantillons.start(1000);
    });
    std::printf("Mémoire : affichages de 4 mesures de 16 doubles croches à 200 %% toutes les "
                "%d ms pendant %.0f s ; charge au départ : %s\n",
                fenetre.exercice().PeriodeMinuterie(),
                duree,
                qPrintable(Charge()));
    std::printf("  %5d s : %ld Kio\n", 0, Residente());
    std::fflush(stdout);
    app.exec();

    const long finale = Residente();
    std::printf("Charge à la fin : %s ; %ld affichages\n", qPrintable(Charge()), affichages);
    AfficherCible(QStringLiteral("Taille résidente : %1 Kio après %2 s, %3 Kio à la fin "
                                 "(%4 s, écart %5 Kio, maximum %6 Kio)")
                          .arg(residenteDeReference)
                          .arg(int(reference))
                          .arg(finale)
                          .arg(int(duree))
                          .arg(finale - residenteDeReference, 0, 10)
                          .arg(maximum),
                  QStringLiteral("la même qu'après %1 s").arg(int(reference)),
                  finale <= residenteDeReference);
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    // Nothing of the user's own settings or screen may leak into the measurement.
    QTemporaryDir dossier;
    qputenv("XDG_CONFIG_HOME", dossier.filePath(QStringLiteral("config")).toLocal8Bit());
    EcranHorsEcran(dossier);

    QApplication app(argc, argv);
    QCommandLineParser options;
    options.setApplicationDescription(QStringLiteral("Régularité de l'horloge et mémoire"));
    options.addHelpOption();
    const QCommandLineOption memoire(QStringLiteral("memoire"),
                                     QStringLiteral("Mesure la taille résidente (10 min)."));
    const QCommandLineOption duree(
            QStringLiteral("duree"), QStringLiteral("Durée en secondes."), QStringLiteral("s"));
    options.addOption(memoire);
    options.addOption(duree);
    options.process(app);
    const double secondes = options.isSet(duree) ? options.value(duree).toDouble()
                                                 : (options.isSet(memoire) ? 600.0 : 60.0);
    if (secondes < 5.0) {
        std::fprintf(stderr, "Durée trop courte : 5 s au moins.\n");
        return 2;
    }

    // The metronome stays on only when its sound file exists.
    const QString son = dossier.filePath(QStringLiteral("tic.wav"));
    QFile(son).open(QIODevice::WriteOnly);

    TPortelecteurForm fenetre;
    fenetre.show(); // activation: stored settings (none here), layout, preparation
    return options.isSet(memoire) ? MesurerLaMemoire(app, fenetre, secondes)
                                  : MesurerLHorloge(app, fenetre, secondes, son);
}
