#include "inputs/midientree.h"

#include <QFileInfo>
#include <QTemporaryFile>
#include <QTest>

#include <unistd.h>

// A computer without any MIDI system: no ALSA sequencer device and no JACK server. This
// process starts none, and points JACK at a server name that nobody runs.
class TestMidiSansSysteme : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void choixDitQuIlNYAPasDeSystemeMidi();
    void entreeNeRepondRienEtResteSilencieuse();
};

void TestMidiSansSysteme::initTestCase()
{
    if (QFileInfo::exists(QStringLiteral("/dev/snd/seq")))
        QSKIP("this computer has an ALSA sequencer (/dev/snd/seq): it always has a MIDI system");
    qputenv("JACK_DEFAULT_SERVER",
            QByteArray("portelecteur-absent-") + QByteArray::number(getpid()));
    qputenv("JACK_NO_START_SERVER", "1");
}

void TestMidiSansSysteme::choixDitQuIlNYAPasDeSystemeMidi()
{
    const EntreesMidi entrees = ListerEntreesMidi();
    QVERIFY(entrees.ports.isEmpty());
    QVERIFY(!entrees.systemePresent);
    QCOMPARE(entrees.message,
             QStringLiteral("Aucun système MIDI sur cet ordinateur (ni séquenceur ALSA, ni "
                            "serveur JACK)\u00a0: le clavier MIDI ne peut pas répondre, les "
                            "autres façons de répondre restent possibles."));
}

void TestMidiSansSysteme::entreeNeRepondRienEtResteSilencieuse()
{
    // RtMidi and libjack write their failures to the terminal unless told otherwise.
    QTemporaryFile journal;
    QVERIFY(journal.open());
    std::fflush(stderr);
    const int erreurs = dup(STDERR_FILENO);
    dup2(journal.handle(), STDERR_FILENO);
    bool connectee = true;
    {
        EntreeMidi entree;
        connectee = entree.Connecter(QString()) || entree.Verifier()
                    || entree.Connecter(QStringLiteral("clavier-test:sortie")) || entree.Verifier()
                    || entree.Connectee();
        ListerEntreesMidi();
    }
    std::fflush(stderr);
    dup2(erreurs, STDERR_FILENO);
    close(erreurs);

    QVERIFY(!connectee);
    journal.seek(0);
    const QByteArray ecrit = journal.readAll();
    QVERIFY2(ecrit.isEmpty(), ecrit.constData());
}

QTEST_GUILESS_MAIN(TestMidiSansSysteme)
#include "tst_midisanssysteme.moc"
