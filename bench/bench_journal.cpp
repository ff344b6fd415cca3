// The practice journal: what a display costs the timer's thread, what the writer then spends
// on it, the room 10 000 answers take on disk, and the opening of the progress window on a
// year of daily practice.

#include "bench/banc.h"
#include "bench/rapport.h"
#include "journal/journal.h"
#include "journal/lecture.h"
#include "tests/journal/apprenti.h"
#include "tests/journal/outils.h"
#include "ui/progresfrm.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

namespace {

using Chrono = std::chrono::steady_clock;

QTemporaryDir &Dossier()
{
    static QTemporaryDir dossier;
    return dossier;
}

// A display of `n` expected notes as the checker closes it: most right, some wrong, one missed.
std::vector<LigneJournal> UnAffichage(int numero, int n)
{
    std::vector<LigneJournal> lignes;
    for (int i = 0; i < n; ++i) {
        LigneJournal l;
        l.affichage = numero;
        l.attendue = 28 + (numero * 7 + i) % 19;
        l.issue = i % 9 == 4   ? IssueReponse::manquee
                  : i % 5 == 3 ? IssueReponse::fausse
                               : IssueReponse::juste;
        if (l.issue != IssueReponse::manquee) {
            Reponse r;
            r.valeur = qint16((l.attendue + (l.issue == IssueReponse::fausse)) % 7);
            l.reponse = r;
            l.tempsMs = 600 + (numero * 37 + i * 101) % 900;
        }
        lignes.push_back(l);
    }
    return lignes;
}

double Quantile(std::vector<double> valeurs, double q)
{
    if (valeurs.empty())
        return 0;
    const std::size_t rang = std::min(valeurs.size() - 1, std::size_t(q * double(valeurs.size())));
    std::nth_element(valeurs.begin(), valeurs.begin() + std::ptrdiff_t(rang), valeurs.end());
    return valeurs[rang];
}

double Microsecondes(Chrono::duration d)
{
    return std::chrono::duration<double, std::micro>(d).count();
}

// The time the timer's thread spends handing one display to the journal. At rest, the writer
// has finished the previous display, as between two displays a quarter of a second or more
// apart; in a burst, it is still writing, and the hand-over may meet it at the queue's lock.
void BM_ParAffichage(benchmark::State &state, bool rafale)
{
    const int notes = int(state.range(0));
    const QString chemin
            = Dossier().filePath(QStringLiteral("affichage-%1-%2.sqlite").arg(notes).arg(rafale));
    QFile::remove(chemin);
    Journal journal(chemin);
    journal.CommencerExercice(Parametres{}, EntreeReponse::clavier, QDateTime::currentDateTime());
    journal.Attendre();
    std::vector<double> durees;
    durees.reserve(std::size_t(state.max_iterations));
    int numero = 0;
    std::vector<LigneJournal> lignes = UnAffichage(1, notes);
    for (auto _ : state) {
        for (LigneJournal &l : lignes)
            l.affichage = numero + 1;
        const auto t0 = Chrono::now();
        journal.EnregistrerAffichage(lignes);
        const auto t1 = Chrono::now();
        durees.push_back(Microsecondes(t1 - t0));
        ++numero;
        if (!rafale) {
            state.PauseTiming();
            journal.Attendre();
            state.ResumeTiming();
        }
    }
    journal.Attendre();
    state.counters["mediane_us"] = Quantile(durees, 0.5);
    state.counters["p99_us"] = Quantile(durees, 0.99);
    state.counters["max_us"] = *std::max_element(durees.begin(), durees.end());
}

// What the writer then spends on a display: one transaction on the disk.
void BM_EcritureParAffichage(benchmark::State &state)
{
    const int notes = int(state.range(0));
    const QString chemin = Dossier().filePath(QStringLiteral("ecriture-%1.sqlite").arg(notes));
    QFile::remove(chemin);
    Journal journal(chemin);
    journal.CommencerExercice(Parametres{}, EntreeReponse::clavier, QDateTime::currentDateTime());
    journal.Attendre();
    int numero = 0;
    for (auto _ : state) {
        journal.EnregistrerAffichage(UnAffichage(++numero, notes));
        journal.Attendre();
    }
}

// Room on disk for 10 000 answers, indexes included, once the log is folded in.
void BM_Taille(benchmark::State &state)
{
    const QString chemin = Dossier().filePath(QStringLiteral("taille.sqlite"));
    qint64 octets = 0;
    for (auto _ : state) {
        QFile::remove(chemin);
        {
            Journal journal(chemin);
            Apprenti apprenti(7);
            Parametres p;
            p.NoteBasse = 28;
            p.NoteHaute = 46;
            // 25 exercises of 50 displays of 8 notes: 10 000 expected notes, and some extras.
            for (int e = 0; e < 25; ++e)
                apprenti.Exercer(journal,
                                 p,
                                 QDateTime(QDate(2024, 1, 1).addDays(e), QTime(18, 0)),
                                 50,
                                 8,
                                 e / 25.0);
        }
        octets = QFileInfo(chemin).size();
    }
    state.counters["octets"] = double(octets);
}

// A year of daily practice, written once through the journal itself; kept at the path that
// PORTELECTEUR_JOURNAL_ANNEE names, if any, and then reused by the next run.
const QString &JournalDUneAnnee(double *secondes = nullptr, qint64 *reponses = nullptr)
{
    static const QString chemin = qEnvironmentVariableIsEmpty("PORTELECTEUR_JOURNAL_ANNEE")
                                          ? Dossier().filePath(QStringLiteral("annee.sqlite"))
                                          : qEnvironmentVariable("PORTELECTEUR_JOURNAL_ANNEE");
    static double duree = 0;
    static qint64 nombre = 0;
    if (!QFileInfo::exists(chemin)) {
        QElapsedTimer minuteur;
        minuteur.start();
        {
            Journal journal(chemin);
            Apprenti(2024).Annee(journal, QDate(2024, 12, 31), 1370);
        }
        duree = minuteur.nsecsElapsed() / 1e9;
    }
    if (nombre == 0)
        nombre = BaseDeTest(chemin)
                         .Valeur(QStringLiteral("SELECT count(*) FROM reponses"))
                         .toLongLong();
    if (secondes)
        *secondes = duree;
    if (reponses)
        *reponses = nombre;
    return chemin;
}

// Opening "Progrès…": the window built, read, laid out and painted once.
void BM_OuvrirProgres(benchmark::State &state)
{
    double secondes = 0;
    qint64 reponses = 0;
    const QString &chemin = JournalDUneAnnee(&secondes, &reponses);
    Journal journal(chemin);
    journal.Attendre();
    Parametres p;
    p.NoteBasse = 28;
    p.NoteHaute = 46;
    std::vector<double> durees;
    for (auto _ : state) {
        const auto t0 = Chrono::now();
        {
            TProgres fenetre(journal, p);
            fenetre.resize(1060, 640);
            fenetre.show();
            QApplication::processEvents();
            benchmark::DoNotOptimize(fenetre.grab());
        }
        durees.push_back(Microsecondes(Chrono::now() - t0) / 1000);
        QApplication::processEvents();
    }
    state.counters["mediane_ms"] = Quantile(durees, 0.5);
    state.counters["max_ms"] = *std::max_element(durees.begin(), durees.end());
    state.counters["reponses"] = double(reponses);
    state.counters["generation_s"] = secondes;
    state.counters["octets"] = double(QFileInfo(chemin).size());
}

// The reading alone, as the window does it for the treble clef: what the window adds is
// the difference.
void BM_LireAnnee(benchmark::State &state)
{
    const QString &chemin = JournalDUneAnnee();
    for (auto _ : state) {
        LectureJournal lecture(chemin);
        const auto etendue = lecture.EtendueDeCle(TypeDeCle::sol);
        benchmark::DoNotOptimize(lecture.Statistiques(TypeDeCle::sol, etendue->bas, etendue->haut));
        benchmark::DoNotOptimize(lecture.Jours(TypeDeCle::sol));
    }
}

// The writer's check of the year's journal at start, on its own thread.
void BM_OuvrirJournal(benchmark::State &state)
{
    const QString &chemin = JournalDUneAnnee();
    for (auto _ : state) {
        Journal journal(chemin);
        journal.Attendre();
    }
}

BENCHMARK_CAPTURE(BM_ParAffichage, repos, false)
        ->Arg(4)
        ->Arg(64)
        ->Iterations(3000)
        ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ParAffichage, rafale, true)
        ->Arg(4)
        ->Arg(64)
        ->Iterations(3000)
        ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EcritureParAffichage)->Arg(4)->Arg(64)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Taille)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OuvrirProgres)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LireAnnee)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OuvrirJournal)->Iterations(3)->Unit(benchmark::kMillisecond);

void AfficherLesCibles(const RapporteurDeCibles &r)
{
    std::printf("\n");
    for (const char *nom : {"BM_ParAffichage/repos/4",
                            "BM_ParAffichage/repos/64",
                            "BM_ParAffichage/rafale/4",
                            "BM_ParAffichage/rafale/64"}) {
        if (!r.Resultat(nom))
            continue;
        const double p99 = r.Compteur(nom, "p99_us");
        AfficherCible(Texte("Journal, fil de la minuterie par affichage (%s) : médiane %.1f µs, "
                            "99 %% sous %.1f µs, pire %.0f µs",
                            nom + 16,
                            r.Compteur(nom, "mediane_us"),
                            p99,
                            r.Compteur(nom, "max_us")),
                      "99 % sous 100 µs",
                      p99 < 100);
    }
    for (const char *nom : {"BM_EcritureParAffichage/4", "BM_EcritureParAffichage/64"}) {
        if (const auto *run = r.Resultat(nom))
            std::printf("Écriture d'un affichage par le fil du journal (%s notes) : %.0f µs\n",
                        nom + 24,
                        run->GetAdjustedRealTime());
    }
    if (r.Resultat("BM_Taille"))
        std::printf("Taille du journal : %.0f Kio pour 10 000 réponses\n",
                    r.Compteur("BM_Taille", "octets") / 1024);
    if (r.Resultat("BM_OuvrirProgres")) {
        const double mediane = r.Compteur("BM_OuvrirProgres", "mediane_ms");
        AfficherCible(Texte("Ouverture de « Progrès » sur une année (%.0f réponses, %.0f Mio, "
                            "écrite en %.0f s) : médiane %.0f ms, pire %.0f ms",
                            r.Compteur("BM_OuvrirProgres", "reponses"),
                            r.Compteur("BM_OuvrirProgres", "octets") / 1048576,
                            r.Compteur("BM_OuvrirProgres", "generation_s"),
                            mediane,
                            r.Compteur("BM_OuvrirProgres", "max_ms")),
                      "300 ms",
                      mediane < 300);
    }
    if (const auto *run = r.Resultat("BM_LireAnnee"))
        std::printf("Dont la lecture du journal (clé de sol) : %.0f ms\n",
                    run->GetAdjustedRealTime());
    if (const auto *run = r.Resultat("BM_OuvrirJournal"))
        std::printf("Vérification du journal d'une année au démarrage (fil du journal) : "
                    "%.0f ms\n",
                    run->GetAdjustedRealTime());
}

} // namespace

int main(int argc, char *argv[])
{
    PlateformeHorsEcran();
    // The offscreen platform says at each window shown that it ignores size hints: not a
    // figure, and it would bury the table.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &message) {
        if (!message.contains(QLatin1String("propagateSizeHints")))
            std::fprintf(stderr, "%s\n", qPrintable(message));
    });
    QApplication app(argc, argv);
    return LancerLesBancs(argc, argv, AfficherLesCibles);
}
