// One metronome tick's call to the real external-player sound, with a fake player: a shell
// script named "aplay" that exits at once. The call must return well within a tick, so that
// the display drawn by the same tick is not held back.

#include "bench/rapport.h"
#include "sound/lecteurson.h"
#include "tests/commun/ecoute.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

namespace {

// The fake player, alone on PATH (after `vides` empty directories) for the fixture's life.
class AplayFactice
{
public:
    explicit AplayFactice(int vides)
    {
        QStringList chemins;
        for (int i = 0; i < vides; ++i) {
            const QString vide = m_dossier.filePath(QStringLiteral("vide%1").arg(i));
            QDir().mkpath(vide);
            chemins << vide;
        }
        const QString joueurs = m_dossier.filePath(QStringLiteral("joueurs"));
        QDir().mkpath(joueurs);
        chemins << joueurs;
        QFile aplay(joueurs + QStringLiteral("/aplay"));
        aplay.open(QIODevice::WriteOnly);
        aplay.write("#!/bin/sh\nexit 0\n");
        aplay.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        aplay.close();
        son = m_dossier.filePath(QStringLiteral("tic.wav"));
        QFile(son).open(QIODevice::WriteOnly);
        qputenv("PATH", chemins.join(QLatin1Char(':')).toLocal8Bit());
    }

    ~AplayFactice() { qputenv("PATH", m_ancienPath); }

    QString son;

private:
    QByteArray m_ancienPath = qgetenv("PATH");
    QTemporaryDir m_dossier;
};

// Reaps the players that have ended. startDetached forks twice: Qt waits for the middle
// process itself, and the player is handed to the nearest subreaper, this program (see
// main), instead of init, which on some machines never reaps them.
int Recueillir(bool attendre)
{
    int recueillis = 0;
    while (waitpid(-1, nullptr, attendre ? 0 : WNOHANG) > 0)
        ++recueillis;
    return recueillis;
}

// Children of this program left as zombies, by name: only players are expected, and none once
// reaped.
int Zombies()
{
    int zombies = 0;
    const QString moi = QString::number(QCoreApplication::applicationPid());
    const QStringList processus = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString &pid : processus) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // pid (comm) state ppid ...: the name may hold blanks, so read after its last ')'.
        const QByteArray texte = stat.readAll();
        const QList<QByteArray> champs = texte.mid(texte.lastIndexOf(')') + 2).split(' ');
        if (champs.size() > 1 && champs[0] == "Z" && champs[1] == moi.toLatin1())
            ++zombies;
    }
    return zombies;
}

void BM_MyPlaySound(benchmark::State &state)
{
    AplayFactice factice(int(state.range(0)));
    LecteurExterne lecteur;
    std::vector<double> durees;
    durees.reserve(std::size_t(state.max_iterations));
    int recueillis = 0;
    for (auto _ : state) {
        const auto debut = std::chrono::steady_clock::now();
        try {
            lecteur.MyPlaySound(factice.son);
        } catch (const ErreurSon &erreur) {
            state.SkipWithError(erreur.message.toStdString().c_str());
            break;
        }
        const std::chrono::duration<double> duree = std::chrono::steady_clock::now() - debut;
        state.SetIterationTime(duree.count());
        durees.push_back(duree.count() * 1000.0);
        recueillis += Recueillir(false);
    }
    // The last players may still be running.
    const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (recueillis < int(durees.size()) && std::chrono::steady_clock::now() < limite) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        recueillis += Recueillir(false);
    }
    state.counters["mediane_ms"] = Centile(durees, 0.5);
    state.counters["c99_ms"] = Centile(durees, 0.99);
    state.counters["max_ms"] = Centile(durees, 1.0);
    state.counters["recueillis"] = recueillis;
    state.counters["appels"] = double(durees.size());
    state.counters["zombies"] = Zombies();
}

// What the call costs apart from starting the process: looking the ten players up on PATH.
void BM_ChoisirCommande(benchmark::State &state)
{
    AplayFactice factice(int(state.range(0)));
    const QString path = QString::fromLocal8Bit(qgetenv("PATH"));
    for (auto _ : state) {
        const CommandeDeLecture commande = ChoisirCommande(factice.son, path);
        benchmark::DoNotOptimize(commande.programme.size());
    }
}

BENCHMARK(BM_ChoisirCommande)->ArgName("vides")->Arg(0)->Arg(7)->Unit(benchmark::kMicrosecond);

// The floor on this machine: posix_spawn (vfork and exec, no second fork) of the same player,
// returning once it has been started, as the call does.
void BM_PosixSpawn(benchmark::State &state)
{
    AplayFactice factice(0);
    const QByteArray programme
            = ChoisirCommande(factice.son, QString::fromLocal8Bit(qgetenv("PATH")))
                      .programme.toLocal8Bit();
    const QByteArray fichier = factice.son.toLocal8Bit();
    char *arguments[] = {const_cast<char *>(programme.constData()),
                         const_cast<char *>("-q"),
                         const_cast<char *>(fichier.constData()),
                         nullptr};
    std::vector<double> durees;
    for (auto _ : state) {
        const auto debut = std::chrono::steady_clock::now();
        pid_t pid = 0;
        if (posix_spawn(&pid, programme.constData(), nullptr, nullptr, arguments, environ) != 0) {
            state.SkipWithError("posix_spawn a échoué");
            break;
        }
        const std::chrono::duration<double> duree = std::chrono::steady_clock::now() - debut;
        state.SetIterationTime(duree.count());
        durees.push_back(duree.count() * 1000.0);
        Recueillir(false);
    }
    Recueillir(true);
    state.counters["mediane_ms"] = Centile(durees, 0.5);
    state.counters["c99_ms"] = Centile(durees, 0.99);
}

BENCHMARK(BM_PosixSpawn)->Iterations(500)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Arg: empty directories before the player's on PATH (a desktop PATH has about eight).
BENCHMARK(BM_MyPlaySound)
        ->ArgName("vides")
        ->Arg(0)
        ->Arg(7)
        ->Iterations(500)
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond);

void AfficherLesCibles(const RapporteurDeCibles &r)
{
    std::printf("\n");
    for (const char *nom : {"BM_MyPlaySound/vides:0", "BM_MyPlaySound/vides:7"}) {
        if (!r.Resultat(nom))
            continue;
        const double mediane = r.Compteur(nom, "mediane_ms");
        AfficherCible(Texte("MyPlaySound, lecteur factice, %s : médiane %.2f ms, "
                            "99e centile %.2f ms, max %.2f ms",
                            nom + std::strlen("BM_MyPlaySound/"),
                            mediane,
                            r.Compteur(nom, "c99_ms"),
                            r.Compteur(nom, "max_ms")),
                      "médiane sous 2 ms",
                      mediane < 2.0);
        const double appels = r.Compteur(nom, "appels");
        const double zombies = r.Compteur(nom, "zombies");
        AfficherCible(Texte("  processus : %.0f lecteurs recueillis pour %.0f appels, "
                            "%.0f zombie(s) restant(s)",
                            r.Compteur(nom, "recueillis"),
                            appels,
                            zombies),
                      "chaque lecteur recueilli, aucun zombie",
                      zombies == 0 && r.Compteur(nom, "recueillis") == appels);
    }
}

} // namespace

int main(int argc, char *argv[])
{
    // The players started here become this program's children when their parent ends, so
    // that it reaps them itself.
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    QCoreApplication app(argc, argv);
    return LancerLesBancs(argc, argv, AfficherLesCibles);
}
