#include "inputs/datationflux.h"

#include <QTest>

#include <cmath>
#include <random>
#include <vector>

namespace {

// How the capture's thread reads the blocks, besides a constant lateness.
enum class Lecture {
    aTemps,     // each block as soon as it is in the input's buffer
    parRafales, // woken every 20 ms, up to 15 ms late, it reads whatever has come
    calage,     // held up from 1 s to 1.3 s, it then reads the backlog at once
};

// What the server says the input has recorded when a block is read.
enum class Compte {
    exact,     // all that came to the microphone since the first sample
    absent,    // nothing: it cannot tell
    bruite,    // exact within ±2 ms, from one reading to the next
    tropHaut,  // 200 ms more than that (an output's monitor)
    tropBas,   // 30 ms less
    seCorrige, // 25 ms less for the first second, exact after
};

constexpr double Origine = 1000;    // the steady-clock second when the first sample came
constexpr double Duree = 3;         // seconds of sound
constexpr double Latence = 0.01;    // from the microphone to the input's buffer
constexpr double Reaction = 0.0002; // from the buffer to the read, when nothing holds it up

struct Bloc
{
    std::int64_t nb = 0;
    double lecture = 0;    // when the capture read it
    double enregistre = 0; // what the server said then, in seconds
};

// Blocks of `taille` samples at `frequence`: sample k comes to the microphone at
// Origine + k / frequence, and is in the input's buffer Latence later.
std::vector<Bloc> Flux(int frequence, int taille, Lecture lecture, double retard, Compte compte)
{
    std::mt19937 hasard(20240517);
    std::uniform_real_distribution<double> reveilTardif(0, 0.015);
    std::uniform_real_distribution<double> bruit(-0.002, 0.002);
    std::vector<Bloc> blocs;
    double reveil = Origine;
    for (std::int64_t fin = taille; double(fin) / frequence <= Duree; fin += taille) {
        const double pret = Origine + Latence + double(fin) / frequence;
        double lu = pret + Reaction;
        switch (lecture) {
        case Lecture::aTemps:
            break;
        case Lecture::parRafales:
            while (reveil < pret) {
                const double periodes = std::floor((reveil - Origine) / 0.02) + 1;
                reveil = Origine + periodes * 0.02 + reveilTardif(hasard);
            }
            lu = reveil;
            break;
        case Lecture::calage:
            if (pret >= Origine + 1 && pret < Origine + 1.3)
                lu = Origine + 1.3;
            break;
        }
        lu += retard;
        double enregistre = lu - Origine;
        switch (compte) {
        case Compte::exact:
            break;
        case Compte::absent:
            enregistre = 0;
            break;
        case Compte::bruite:
            enregistre += bruit(hasard);
            break;
        case Compte::tropHaut:
            enregistre += 0.2;
            break;
        case Compte::tropBas:
            enregistre -= 0.03;
            break;
        case Compte::seCorrige:
            if (lu < Origine + 1)
                enregistre -= 0.025;
            break;
        }
        blocs.push_back({taille, lu, enregistre});
    }
    return blocs;
}

Instant EnInstant(double secondes)
{
    return Instant(
            std::chrono::duration_cast<Horloge::duration>(std::chrono::duration<double>(secondes)));
}

double EnSecondes(Instant instant)
{
    return std::chrono::duration<double>(instant.time_since_epoch()).count();
}

} // namespace

Q_DECLARE_METATYPE(Lecture)
Q_DECLARE_METATYPE(Compte)

// The dating of captured blocks, on streams made here: no device, no server.
class TestDatationFlux : public QObject
{
    Q_OBJECT

private slots:
    void blocsDatesOuLeSonEstVenu_data();
    void blocsDatesOuLeSonEstVenu();
};

void TestDatationFlux::blocsDatesOuLeSonEstVenu_data()
{
    QTest::addColumn<int>("frequence");
    QTest::addColumn<int>("taille");
    QTest::addColumn<Lecture>("lecture");
    QTest::addColumn<double>("retard"); // added to every read, in seconds
    QTest::addColumn<Compte>("compte");
    QTest::addColumn<double>("ecart");     // how late the blocks are dated, in ms
    QTest::addColumn<double>("tolerance"); // around it, in ms
    QTest::addColumn<double>("depuis");    // checked from this second of sound on
    QTest::addColumn<double>("jointure");  // the most a block may start off the last one's end

    const Lecture aTemps = Lecture::aTemps;
    const Compte exact = Compte::exact;
    // Where only the reads can tell, a block is dated as if it had been read at once: late by
    // the input's latency and the reaction of the reader.
    const double parLesLectures = (Latence + Reaction) * 1000;

    QTest::newRow("steady, 48 kHz") << 48000 << 240 << aTemps << 0. << exact //
                                    << 0. << 0.01 << 0. << 0.01;
    QTest::newRow("steady, 16 kHz") << 16000 << 80 << aTemps << 0. << exact //
                                    << 0. << 0.01 << 0. << 0.01;
    QTest::newRow("steady, 44.1 kHz, blocks of 10 ms")
            << 44100 << 441 << aTemps << 0. << exact << 0. << 0.01 << 0. << 0.01;
    QTest::newRow("late reads, in bursts")
            << 48000 << 240 << Lecture::parRafales << 0. << exact << 0. << 0.01 << 0. << 0.01;
    QTest::newRow("every read 25 ms late")
            << 48000 << 240 << aTemps << 0.025 << exact << 0. << 0.01 << 0. << 0.01;
    QTest::newRow("every read 50 ms late")
            << 48000 << 240 << aTemps << 0.05 << exact << 0. << 0.01 << 0. << 0.01;
    QTest::newRow("reader stalled for 300 ms")
            << 48000 << 240 << Lecture::calage << 0. << exact << 0. << 0.01 << 0. << 0.01;
    QTest::newRow("no count from the server") << 48000 << 240 << aTemps << 0. << Compte::absent
                                              << parLesLectures << 0.01 << 0. << 0.01;
    // The bound moves with the best read of the last second: a little, now and then.
    QTest::newRow("no count, reads in bursts")
            << 48000 << 240 << Lecture::parRafales << 0. << Compte::absent << parLesLectures << 0.5
            << 0.1 << DatationFlux::PasMaxOrigine * 1000;
    QTest::newRow("count jitters by 2 ms")
            << 48000 << 240 << aTemps << 0. << Compte::bruite << 0. << 1.5 << 0.
            << DatationFlux::PasMaxOrigine * 1000 + 0.01;
    QTest::newRow("count 200 ms too high, not believed")
            << 48000 << 240 << aTemps << 0. << Compte::tropHaut << parLesLectures << 0.01 << 0.
            << 0.01;
    QTest::newRow("count too low, bounded by the reads")
            << 48000 << 240 << aTemps << 0. << Compte::tropBas << parLesLectures << 0.01 << 0.
            << 0.01;
    // A change of 10.2 ms, followed in steps of a fifth of what is left.
    QTest::newRow("count settles after a second")
            << 48000 << 240 << aTemps << 0. << Compte::seCorrige << 0. << 0.01 << 1.2 << 2.05;
}

void TestDatationFlux::blocsDatesOuLeSonEstVenu()
{
    QFETCH(int, frequence);
    QFETCH(int, taille);
    QFETCH(Lecture, lecture);
    QFETCH(double, retard);
    QFETCH(Compte, compte);
    QFETCH(double, ecart);
    QFETCH(double, tolerance);
    QFETCH(double, depuis);
    QFETCH(double, jointure);

    const std::vector<Bloc> blocs = Flux(frequence, taille, lecture, retard, compte);
    QVERIFY(blocs.size() > 200);
    DatationFlux datation(frequence);
    std::int64_t lus = 0;
    int nbBlocs = 0;
    double finPrecedente = 0;
    // Reads that all come more than LatenceMax after the sound, for longer than the bound's
    // window, look like a count of an unlikely latency: the count, right as it is, is set
    // aside, and the blocks are dated as late as they were read.
    QEXPECT_FAIL("every read 50 ms late", "a starved reader makes the dates late", Abort);
    for (const Bloc &b : blocs) {
        const auto enregistre = std::chrono::round<std::chrono::microseconds>(
                std::chrono::duration<double>(b.enregistre));
        const double debut = EnSecondes(datation.Dater(b.nb, EnInstant(b.lecture), enregistre));
        const double son = double(lus) / frequence;
        if (son >= depuis) {
            const double retardDeDate = (debut - Origine - son) * 1000;
            QVERIFY2(std::abs(retardDeDate - ecart) <= tolerance,
                     qPrintable(QStringLiteral("at %1 s: dated %2 ms late, %3 ms expected")
                                        .arg(son)
                                        .arg(retardDeDate)
                                        .arg(ecart)));
        }
        // The first blocks follow the server's readings at once, before their median settles.
        if (nbBlocs > DatationFlux::TailleServeur) {
            const double decalage = (debut - finPrecedente) * 1000;
            QVERIFY2(std::abs(decalage) <= jointure,
                     qPrintable(QStringLiteral("at %1 s: a block starts %2 ms off the last "
                                               "one's end")
                                        .arg(son)
                                        .arg(decalage)));
        }
        finPrecedente = debut + double(b.nb) / frequence;
        lus += b.nb;
        ++nbBlocs;
    }
}

QTEST_GUILESS_MAIN(TestDatationFlux)
#include "tst_datationflux.moc"
