// Faults that the sanitizer build and the fuzzers found at the edges of what the program
// accepts, each as the smallest case that shows it.

#include "commun/factices.h"
#include "engine/exercice.h"

#include <QtTest>

namespace {

// A global of any file is built before main(), in an order that no one chooses: the note names
// that the defaults are converted with must already be there. (Found by the sanitizer build's
// strict_init_order, in the validation tests' fixture.)
const Parametres ConstruitAvantMain = ParametresParDefaut(QStringLiteral("/home/eleve/"));

} // namespace

class TestLimites : public QObject
{
    Q_OBJECT

private slots:
    void nomsDesNotesPretsAvantMain();
    void hauteursEntreLesLimitesQuelQueSoitLEcart_data();
    void hauteursEntreLesLimitesQuelQueSoitLEcart();
};

void TestLimites::nomsDesNotesPretsAvantMain()
{
    QCOMPARE(ConstruitAvantMain.NoteBasse, NumeroNote(28)); // "Do" 4
    QCOMPARE(ConstruitAvantMain.NoteHaute, NumeroNote(46)); // "Sol" 6
}

void TestLimites::hauteursEntreLesLimitesQuelQueSoitLEcart_data()
{
    QTest::addColumn<int>("basse");
    QTest::addColumn<int>("haute");
    QTest::newRow("default range") << 28 << 46;
    QTest::newRow("upside down") << 46 << 28;
    QTest::newRow("whole 16-bit scale") << 0 << 65535;
    // Found by fuzz_composition: 47 900 steps upside down make Eventail wrap to +17 638.
    QTest::newRow("far apart, upside down") << 52916 << 5017;
    QTest::newRow("far apart, upside down, round") << 40000 << 0;
    QTest::newRow("far apart") << 0 << 40000;
}

// Every pitch lies between the two limits, whichever way round and however far apart they
// are. The generator answers 1 to every draw: with the limits taken apart by a wrapped count,
// that pitch lands just outside them.
void TestLimites::hauteursEntreLesLimitesQuelQueSoitLEcart()
{
    QFETCH(int, basse);
    QFETCH(int, haute);
    Parametres p = ParametresParDefaut(QStringLiteral("/home/eleve/"));
    p.NoteBasse = NumeroNote(basse);
    p.NoteHaute = NumeroNote(haute);
    p.MonTypeDeNotes = TypeDeNote::noire;
    p.NbNotesParmesure = 4;
    p.NbMesuresParAff = 2;
    p.LectureDecallee = true; // the memory then keeps the second bar of each display
    GenerateurScripte generateur({}, 1);
    Exercice e(p, generateur);
    e.images.Creer();
    e.setTailleImage(1920, 301);
    e.Initialiser();
    e.Demarrer();
    e.DessinerAffichage();

    QCOMPARE(e.memoire.globalNbn, qint16(4));
    const NumeroNote bas = std::min(p.NoteBasse, p.NoteHaute);
    const NumeroNote haut = std::max(p.NoteBasse, p.NoteHaute);
    for (int i = 0; i < e.memoire.globalNbn; ++i) {
        const auto note = NumeroNote(e.memoire.globalMemoNotes[i]);
        const QString message = QStringLiteral("pitch %1 outside %2 to %3").arg(note).arg(bas);
        QVERIFY2(note >= bas && note <= haut, qPrintable(message.arg(haut)));
    }
}

QTEST_MAIN(TestLimites)
#include "tst_limites.moc"
