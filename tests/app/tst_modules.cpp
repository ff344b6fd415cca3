/*
 * Watches which shared libraries are mapped into the test process, before and after each feature
 * is used. The order matters: Qt Test runs the slots as declared, so the start-up check comes
 * while no module has been used, and the rows that load them follow. Each row names a module, the
 * libraries it must bring and a function that uses it. The last test asks for a module that does
 * not exist and checks the message.
 */
#include "app/portelecteurfrm.h"
#include "commun/modules.h"
#include "inputs/entree.h"
#include "journal/journal.h"
#include "maison.h"
#include "sound/metronomeintegre.h"
#include "sound/notejuste.h"
#include "ui/ecoute.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// The program linked as it is shipped: the large libraries come with its modules, loaded from
// their files the first time they are used. Nothing of them is in the process before.
class TestModules : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Has to stay ahead of the tests that load modules, or it would find their libraries already
    // mapped.
    void rienNEstChargeAuDemarrage();
    void chaqueModuleSeChargeQuandIlSertEtPasAvant_data();
    void chaqueModuleSeChargeQuandIlSertEtPasAvant();
    void moduleAbsentDitPourquoi();

private:
    // One home for the whole run, set once in initTestCase, so it is not renewed between tests.
    QTemporaryDir m_maison;
};

namespace {

// Whether a shared library whose file name starts with `nom` is mapped into the process.
bool Chargee(const QString &nom)
{
    // Linux lists here the path of every file mapped into the process. If it cannot be read, the
    // library counts as not loaded.
    QFile cartes(QStringLiteral("/proc/self/maps"));
    if (!cartes.open(QIODevice::ReadOnly))
        return false;
    const QByteArray tout = cartes.readAll();
    // The slash ties the match to the start of a file name, while its end stays open: "libaubio"
    // finds "/libaubio.so" with whatever version follows.
    return tout.contains(QByteArray("/") + nom.toLatin1());
}

// The last entry is the common prefix of the program's own modules, so it covers them all at once.
const QStringList Lourdes = {QStringLiteral("libaubio"),
                             QStringLiteral("libfluidsynth"),
                             QStringLiteral("libavcodec"),
                             QStringLiteral("libQt6Multimedia"),
                             QStringLiteral("libQt6Charts"),
                             QStringLiteral("librtmidi"),
                             QStringLiteral("libjack"),
                             QStringLiteral("libpulse"),
                             QStringLiteral("libsndfile"),
                             QStringLiteral("libportelecteur-")};

} // namespace

void TestModules::initTestCase()
{
    QVERIFY(m_maison.isValid());
    Habiter(m_maison.path());
}

void TestModules::rienNEstChargeAuDemarrage()
{
    // The main window made and shown, an exercise checked with the keyboard run and stopped:
    // none of the large libraries is needed.
    TPortelecteurForm f;
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    // Keyboard checking brings the answers and the journal into play, so the run covers more than
    // the bare display.
    f.extras().Verif = Verification::clavier;
    f.btLancerClick();
    f.Timer1Timer();
    f.btLancerClick();
    // Waits for the journal's pending work, so that anything it might load is mapped before the
    // check.
    f.reponses().journal().Attendre();
    for (const QString &nom : Lourdes)
        QVERIFY2(!Chargee(nom), qPrintable(nom));
}

void TestModules::chaqueModuleSeChargeQuandIlSertEtPasAvant_data()
{
    QTest::addColumn<QString>("module");
    QTest::addColumn<QStringList>("bibliotheques");
    // Returns whether the feature could be used, and leaves the reason in the string if not.
    QTest::addColumn<std::function<bool(QString *)>>("utiliser");

    QTest::newRow("MIDI") << "midi" << QStringList{"librtmidi"}
                          << std::function<bool(QString *)>([](QString *erreur) {
                                 // Only the success of the creation counts. The library is looked
                                 // for after this function has returned, so it must still be
                                 // mapped then.
                                 return CreerEntree(Verification::midi, erreur) != nullptr;
                             });
    QTest::newRow("the integrated metronome")
            << "son" << QStringList{"libpulse", "libsndfile"}
            << std::function<bool(QString *)>(
                       [](QString *erreur) { return CreerMetronomeIntegre(erreur) != nullptr; });
    QTest::newRow("the right note") << "note" << QStringList{"libfluidsynth", "libpulse"}
                                    << std::function<bool(QString *)>([](QString *erreur) {
                                           return CreerNoteJuste(erreur) != nullptr;
                                       });
    QTest::newRow("hearing: microphone and voice")
            << "ecoute" << QStringList{"libaubio", "libpulse"}
            << std::function<bool(QString *)>([](QString *erreur) {
                   // The two inputs must be made, then the voice check must fail, as no takes are
                   // expected in that folder. Its message has to name « do », which shows that the
                   // module's own code ran.
                   return CreerEntree(Verification::micro, erreur)
                          && CreerEntree(Verification::voix, erreur)
                          && !VoixEnregistree(
                                  QDir::tempPath() + QStringLiteral("/sans-prises"), false, erreur)
                          && erreur->contains(QStringLiteral("« do »"));
               });
    QTest::newRow("progress") << "progres" << QStringList{"libQt6Charts"}
                              << std::function<bool(QString *)>([](QString *erreur) {
                                     // Resolving the entry point is enough to load the module and
                                     // the chart library it is linked with; no chart is built.
                                     return PointDEntree("progres", "portelecteur_progres", erreur)
                                            != nullptr;
                                 });
}

void TestModules::chaqueModuleSeChargeQuandIlSertEtPasAvant()
{
    QFETCH(QString, module);
    QFETCH(QStringList, bibliotheques);
    QFETCH(std::function<bool(QString *)>, utiliser);
    // Each module appears in one row only, so it must still be absent here. The libraries are not
    // checked for absence, because they are shared: libpulse may already be there from the row of
    // the integrated metronome when « note » or « ecoute » comes.
    QVERIFY(!Chargee(QStringLiteral("libportelecteur-") + module));
    QString erreur;
    QVERIFY2(utiliser(&erreur), qPrintable(erreur));
    QVERIFY(Chargee(QStringLiteral("libportelecteur-") + module));
    for (const QString &nom : bibliotheques)
        QVERIFY2(Chargee(nom), qPrintable(nom));
}

void TestModules::moduleAbsentDitPourquoi()
{
    QString erreur;
    // A missing module gives null and a message for the user, which names the module but not the
    // entry point asked for.
    QVERIFY(!PointDEntree("inexistant", "portelecteur_rien", &erreur));
    QCOMPARE(erreur,
             QStringLiteral("Le module « inexistant » du programme est introuvable : réinstallez "
                            "Portelecteur."));
}

QTEST_MAIN(TestModules)
#include "tst_modules.moc"
