/*
 * Runs speech through a real sound server and checks that each answer is a voice answer with the
 * expected name, in the order spoken. Setup starts the server with a sink and a microphone fed
 * from it. The test then writes the takes, opens the voice input on them, and lets parec's output
 * feed that input while pacat plays the composed recording. Capture, answers and arrival times all
 * move through the Qt event loop, so the waits must keep it running. Timings are only reported.
 */
#include "../commun/serveurson.h"
#include "inputs/voixentree.h"
#include "voixsynthese.h"

#include <QSignalSpy>
#include <QTest>

// Names said into a real sound server: takes written as files, the speech played with pacat
// into a sink whose monitor is the input, read back from that input at 48 kHz, and the
// answers that come out. parec stands for the microphone's capture here.
class TestVoixServeur : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void nomsDitsDansLeServeur();

private:
    ServeurSon m_serveur;
    // Set once both the sink and its microphone exist; until then the test skips.
    bool m_pret = false;
};

void TestVoixServeur::initTestCase()
{
    if (!ServeurSon::Disponible()
        || QStandardPaths::findExecutable(QStringLiteral("pacat")).isEmpty()
        || QStandardPaths::findExecutable(QStringLiteral("parec")).isEmpty()) {
        QSKIP("pulseaudio, pactl, pacat or parec is not installed");
    }
    if (!Synthese::Disponible())
        QSKIP("espeak-ng or sox is not installed");
    QString erreur;
    QVERIFY2(m_serveur.Demarrer({QStringLiteral("sortie")}, &erreur), qPrintable(erreur));
    // The same two names are passed to parec and pacat as devices below, so they must change
    // together.
    QVERIFY2(m_serveur.AjouterMicro(QStringLiteral("micro"), QStringLiteral("sortie")),
             qPrintable(m_serveur.Journal()));
    m_pret = true;
}

void TestVoixServeur::cleanupTestCase()
{
    m_serveur.Arreter();
}

void TestVoixServeur::nomsDitsDansLeServeur()
{
    if (!m_pret)
        QSKIP("no sound server");
    // The learner's takes, on disk as enrollment leaves them.
    QTemporaryDir dossier;
    QString erreur;
    QVERIFY2(Synthese::EcrirePrises(dossier.path(), &erreur), qPrintable(erreur));
    EntreeVoix entree;
    QSignalSpy reponses(&entree, &EntreeVoix::reponse);
    QVERIFY2(entree.Entendre(&erreur, dossier.path()), qPrintable(erreur));

    QProcess micro;
    micro.setProcessEnvironment(m_serveur.Environnement());
    connect(&micro, &QProcess::readyReadStandardOutput, this, [&] {
        // Takes whole floats only: of 1922 bytes, 1920 are read and the last 2 stay buffered for
        // the next signal.
        const qint64 utiles
                = micro.bytesAvailable() / qint64(sizeof(float)) * qint64(sizeof(float));
        const QByteArray brut = micro.read(utiles);
        const int nb = int(brut.size() / qint64(sizeof(float)));
        // Dates the block by its first sample, counting back from now: 480 samples give 10,000 µs.
        // The 64-bit product matters, as an int would overflow past 2147 samples.
        const Instant instant
                = Horloge::now() - std::chrono::microseconds(qint64(nb) * 1'000'000 / 48000);
        entree.Alimenter(reinterpret_cast<const float *>(brut.constData()), nb, 48000, instant);
    });
    micro.start(QStringLiteral("parec"),
                {QStringLiteral("--device=micro"),
                 QStringLiteral("--format=float32le"),
                 QStringLiteral("--rate=48000"),
                 QStringLiteral("--channels=1"),
                 QStringLiteral("--latency-msec=10")});
    // Capture must be running before playback starts, or the first names could be lost.
    QVERIFY(micro.waitForStarted(5000));

    Synthese::Noms noms;
    QVERIFY(Synthese::DireLesNoms(QStringLiteral("fr+m3"), 122, 36, noms, &erreur));
    // Two rounds of the seven names, so 14 answers are expected.
    const std::vector<int> suite = Synthese::Suite(11, 2);
    // At one name a second after a half-second lead, name 3 starts at 3.5 s.
    const Synthese::Enregistrement enr = Synthese::Composer(noms, suite, 1);
    QProcess haut;
    haut.setProcessEnvironment(m_serveur.Environnement());
    haut.start(QStringLiteral("pacat"),
               {QStringLiteral("--latency-msec=10"),
                QStringLiteral("--device=sortie"),
                QStringLiteral("--format=float32le"),
                QStringLiteral("--rate=16000"),
                QStringLiteral("--channels=1")});
    QVERIFY(haut.waitForStarted(5000));
    std::vector<Instant> arrivees;
    // Filled in the order the answers come, so that arrivees[i] pairs with reponses[i].
    connect(&entree, &EntreeVoix::reponse, this, [&] { arrivees.push_back(Horloge::now()); });
    const Instant lecture = Horloge::now();
    haut.write(reinterpret_cast<const char *>(enr.audio.data()),
               qint64(enr.audio.size() * sizeof(float)));
    // End of input lets pacat finish and exit, which the wait below relies on.
    haut.closeWriteChannel();

    const int duree = int(enr.audio.size() * 1000 / Voix::Frequence);
    QTRY_VERIFY_WITH_TIMEOUT(reponses.size() >= int(suite.size()), duree + 10000);
    QVERIFY(haut.waitForFinished(10000));
    // Leaves time for surplus answers to arrive, since the wait above stops at the expected count
    // and the comparison below is exact.
    QTest::qWait(300);
    micro.terminate();
    micro.waitForFinished(5000);
    entree.Fermer();

    QCOMPARE(reponses.size(), int(suite.size()));
    std::vector<double> latences;
    std::vector<double> transport; // from pacat to the input, as the capture stamped it
    for (size_t i = 0; i < suite.size(); ++i) {
        const Reponse r = reponses[int(i)][0].value<Reponse>();
        QCOMPARE(r.entree, EntreeReponse::voix);
        QCOMPARE(int(r.valeur), suite[i]);
        // Sample positions become microseconds after playback began: sample 24000 at 16 kHz is
        // 1,500,000 µs.
        const Instant fin
                = lecture
                  + std::chrono::microseconds(enr.mots[i].fin * 1'000'000 / Voix::Frequence);
        latences.push_back(std::chrono::duration<double, std::milli>(arrivees[i] - fin).count());
        const Instant debut
                = lecture
                  + std::chrono::microseconds(enr.mots[i].debut * 1'000'000 / Voix::Frequence);
        transport.push_back(std::chrono::duration<double, std::milli>(r.instant - debut).count());
    }
    // Measured, not judged: the machine may be busy. From the moment pacat was handed the
    // sound, so the server's own latency is in.
    qInfo("%zu names through the sound server, median %.0f ms from a word's end to its answer, "
          "of which %.0f ms from pacat to the input",
          suite.size(),
          Synthese::Mediane(latences),
          Synthese::Mediane(transport));
}

// Provides the event loop that the process signals and waits need, without a display.
QTEST_GUILESS_MAIN(TestVoixServeur)
#include "tst_voixserveur.moc"
