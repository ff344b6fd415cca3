// What the program costs at start, beside a bare Qt window: each is started in turn, as often
// as asked, on the display in force, with a fresh home (every setting at its default), until its
// first window is painted (bench/demarrage/pret.cpp tells when, and the resident size then).
//
//   bench_demarrage <preloaded hook> <program> <bare window> [--fois N]

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

// Times two programs started alternately and compares their medians. main builds one environment
// for both, then calls Demarrer, which runs a program to its end and reads its time and memory
// from the hook's line on stderr. Each success adds to that program's samples, and one failure
// ends the whole bench. Mediane then reduces the samples, and Cible prints how the ratios stand
// against their limits.
struct Mesure
{
    double ms = 0;
    double mio = 0;
};

bool Demarrer(const QString &programme, const QProcessEnvironment &env, Mesure &mesure)
{
    QProcess p;
    p.setProcessEnvironment(env);
    timespec t{};
    // Taken before the start, so process creation counts. The hook reads the same monotonic clock,
    // which is what lets its time be subtracted from this one.
    clock_gettime(CLOCK_MONOTONIC, &t);
    const long long debut = static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
    p.start(programme, {});
    // Also false when the program could not be started at all.
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        return false;
    }
    // The program may write other lines on stderr; only the hook's counts. Without one the start
    // has failed, even if the process ended by itself.
    for (const QByteArray &ligne : p.readAllStandardError().split('\n')) {
        if (!ligne.startsWith("PRET "))
            continue;
        const QList<QByteArray> champs = ligne.split(' ');
        // Nanoseconds to ms, KiB to MiB: started at 5000000000, "PRET 5200000000 81920" gives 200
        // ms and 80 MiB.
        mesure.ms = double(champs.value(1).toLongLong() - debut) / 1e6;
        mesure.mio = champs.value(2).toDouble() / 1024;
        return true;
    }
    return false;
}

// With an even count this is the upper of the two middle values: the third of four.
double Mediane(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void Cible(bool atteinte, const char *figure, const char *cible)
{
    std::printf("%-16s %s   (cible : %s)\n",
                atteinte ? "[cible atteinte]" : "[CIBLE MANQUÉE]",
                figure,
                cible);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4) {
        std::fprintf(stderr,
                     "Usage : bench_demarrage <crochet> <programme> <fenêtre nue> [--fois N]\n");
        return 2;
    }
    // Index 0 is the bench's own name and -1 means absent, hence the test above 0.
    const int fois = args.indexOf(QStringLiteral("--fois")) > 0
                             ? args.value(args.indexOf(QStringLiteral("--fois")) + 1).toInt()
                             : 30;
    QTemporaryDir maison;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LD_PRELOAD"), args[1]);
    env.insert(QStringLiteral("HOME"), maison.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), maison.path() + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), maison.path() + QStringLiteral("/donnees"));

    const QStringList programmes = {args[2], args[3]};
    // Index 0 is the program, 1 the bare window, as in programmes.
    std::vector<std::vector<double>> ms(2), mio(2);
    // Once each to warm the disk cache, then in turn, so that the machine's load falls alike.
    for (int i = -1; i < fois; ++i) {
        for (int k = 0; k < 2; ++k) {
            Mesure m;
            if (!Demarrer(programmes[k], env, m)) {
                std::fprintf(stderr,
                             "ÉCHEC : %s n'a pas montré de fenêtre\n",
                             qPrintable(programmes[k]));
                return 1;
            }
            // Round -1 is the warming one and is dropped: 30 rounds make 62 starts, 30 kept for
            // each.
            if (i >= 0) {
                ms[k].push_back(m.ms);
                mio[k].push_back(m.mio);
            }
        }
    }
    const double msProgramme = Mediane(ms[0]), msNue = Mediane(ms[1]);
    const double mioProgramme = Mediane(mio[0]), mioNue = Mediane(mio[1]);
    std::printf("Plateforme : %s ; %d démarrages de chacun, en alternance\n",
                qPrintable(env.value(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"))),
                fois);
    std::printf("| | Jusqu'à la fenêtre peinte, médiane | Taille résidente, médiane |\n");
    std::printf("| Portelecteur | %.1f ms | %.1f Mio |\n", msProgramme, mioProgramme);
    std::printf("| Fenêtre Qt nue avec menus | %.1f ms | %.1f Mio |\n", msNue, mioNue);
    std::printf("| Rapport | %.2f × | %.2f × |\n", msProgramme / msNue, mioProgramme / mioNue);
    char figure[128];
    std::snprintf(figure, sizeof figure, "démarrage %.2f × la fenêtre nue", msProgramme / msNue);
    // A bare window at 200 ms allows 220. A missed target is only printed; the exit code stays 0.
    Cible(msProgramme <= 1.1 * msNue, figure, "≤ 1,1 ×");
    std::snprintf(figure, sizeof figure, "mémoire %.2f × la fenêtre nue", mioProgramme / mioNue);
    Cible(mioProgramme <= 1.3 * mioNue, figure, "≤ 1,3 ×");
    return 0;
}
