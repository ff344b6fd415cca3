/*
 * Tests the notation settings in [Extras]: key signature, accidentals, clef, and the note ranges
 * of the two staves. One test loads lines over the defaults, the other over a prepared object
 * whose values all differ from what the rows store, so that keeping an old value can be seen. Both
 * save what they loaded and expect the same settings back. Enum values cross the data tables as
 * ints.
 */
#include "settings/extras.h"
#include "settings/fichierextras.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

class TestExtrasNotation : public QObject
{
    Q_OBJECT

private slots:
    void lueEtRelue_data();
    void lueEtRelue();
    void portees_data();
    void portees();
};

// Each row changes at most one setting, so etendue shows which values alone take the notation
// beyond the plain staff: any key, a random key, accidentals or another clef.
void TestExtrasNotation::lueEtRelue_data()
{
    QTest::addColumn<QString>("lignes");
    QTest::addColumn<int>("armure");
    QTest::addColumn<bool>("auHasard");
    QTest::addColumn<int>("alterations");
    QTest::addColumn<int>("cle");
    QTest::addColumn<bool>("etendue");

    const int aucune = int(NiveauAlterations::aucune);
    const int specifiee = int(CleChoisie::specifiee);
    QTest::newRow("nothing stored: the plain staff")
            << "" << 0 << false << aucune << specifiee << false;
    QTest::newRow("seven flats") << "Armure=-7\n" << -7 << false << aucune << specifiee << true;
    QTest::newRow("seven sharps") << "Armure=7\n" << 7 << false << aucune << specifiee << true;
    // Seven is accepted on either side, as the two rows above show; 8 is dropped, not brought down
    // to 7.
    QTest::newRow("beyond seven: skipped") << "Armure=8\n"
                                           << 0 << false << aucune << specifiee << false;
    QTest::newRow("not a key: skipped") << "Armure=do\n"
                                        << 0 << false << aucune << specifiee << false;
    // The same key holds either a number or the word hasard. With the word, Armure stays 0 and the
    // separate flag alone turns the extended notation on.
    QTest::newRow("a key at every exercise") << "Armure=hasard\n"
                                             << 0 << true << aucune << specifiee << true;
    QTest::newRow("rare accidentals")
            << "Alterations=rares\n"
            << 0 << false << int(NiveauAlterations::rares) << specifiee << true;
    QTest::newRow("frequent accidentals")
            << "Alterations=frequentes\n"
            << 0 << false << int(NiveauAlterations::frequentes) << specifiee << true;
    // The word for the plain value is accepted like the others, and leaves the notation plain.
    QTest::newRow("no accidentals") << "Alterations=aucune\n"
                                    << 0 << false << aucune << specifiee << false;
    QTest::newRow("unknown level: skipped") << "Alterations=souvent\n"
                                            << 0 << false << aucune << specifiee << false;
    QTest::newRow("alto clef") << "Cle=ut3\n"
                               << 0 << false << aucune << int(CleChoisie::ut3) << true;
    QTest::newRow("tenor clef") << "Cle=ut4\n"
                                << 0 << false << aucune << int(CleChoisie::ut4) << true;
    QTest::newRow("octave treble clef") << "Cle=sol8\n"
                                        << 0 << false << aucune << int(CleChoisie::sol8) << true;
    QTest::newRow("the parameters' clef") << "Cle=specifiee\n"
                                          << 0 << false << aucune << specifiee << false;
    QTest::newRow("unknown clef: skipped") << "Cle=ut1\n"
                                           << 0 << false << aucune << specifiee << false;
    QTest::newRow("grand staff") << "Cle=piano\n"
                                 << 0 << false << aucune << int(CleChoisie::piano) << true;
}

namespace {

// Loads over a copy of `avant`, so a value that is skipped comes out as the caller set it, not as
// the default of Extras.
Extras ChargerDepuis(const QString &lignes, const Extras &avant, const QString &chemin)
{
    EcrireExtras(chemin, lignes);
    Extras e = avant;
    ChargerExtras(e, chemin);
    return e;
}

} // namespace

// Ranges are compared as text, lowest note then highest. Rows that leave out a key expect the
// value set up in portees().
void TestExtrasNotation::portees_data()
{
    QTest::addColumn<QString>("lignes");
    QTest::addColumn<int>("cle");
    QTest::addColumn<QString>("sol");
    QTest::addColumn<QString>("fa");

    // What stood before reading: the tenor clef, treble Ré4–Ré5, bass written La4–La5.
    QTest::newRow("both ranges and the grand staff")
            << "Cle=piano\nEtendueSol=Si3 Do6\nEtendueFa=Mi4 Mi6\n"
            << int(CleChoisie::piano) << "Si3 Do6"
            << "Mi4 Mi6";
    // The lowest note may equal the highest.
    QTest::newRow("one note on each staff") << "EtendueSol=Sol4 Sol4\nEtendueFa=Sol4 Sol4\n"
                                            << int(CleChoisie::ut4) << "Sol4 Sol4"
                                            << "Sol4 Sol4";
    // On the fourth ledger line below Mi4 stands Ré3; above the bass clef's top line, written Si6.
    QTest::newRow("at four ledger lines") << "EtendueSol=Ré3 Sol6\nEtendueFa=Fa3 Si6\n"
                                          << int(CleChoisie::ut4) << "Ré3 Sol6"
                                          << "Fa3 Si6";
    // Each range has just one end too far, by a single step: Do3 lies under Ré3, and Do7 over Si6.
    // The range is then refused whole, and the valid end is not kept either.
    QTest::newRow("beyond four ledger lines: old values kept")
            << "EtendueSol=Do3 Sol5\nEtendueFa=Sol4 Do7\n"
            << int(CleChoisie::ut4) << "Ré4 Ré5"
            << "La4 La5";
    // Sol5 to Do4 is not swapped into order, it is refused.
    QTest::newRow("upside down: old values kept") << "EtendueSol=Sol5 Do4\n"
                                                  << int(CleChoisie::ut4) << "Ré4 Ré5"
                                                  << "La4 La5";
    // A range needs exactly two names: one is too few and three are too many. The clef piano2 is
    // refused as well, which leaves the tenor clef.
    QTest::newRow("not notes: old values kept")
            << "Cle=piano2\nEtendueSol=Do4\nEtendueFa=Sol4 Do6 Mi6\n"
            << int(CleChoisie::ut4) << "Ré4 Ré5"
            << "La4 La5";
    // Do is the only spelling known for that note, so Ut6 is refused although the first name is
    // good.
    QTest::newRow("an unknown name: old value kept") << "EtendueFa=Sol4 Ut6\n"
                                                     << int(CleChoisie::ut4) << "Ré4 Ré5"
                                                     << "La4 La5";
}

void TestExtrasNotation::portees()
{
    QFETCH(QString, lignes);
    QFETCH(int, cle);
    QFETCH(QString, sol);
    QFETCH(QString, fa);

    QTemporaryDir dossier;
    const QString chemin = dossier.filePath(QStringLiteral("reglages.ini"));
    Extras avant;
    avant.Cle = CleChoisie::ut4;
    // Notes are numbered by staff step, seven to the octave, with Do4 at 28: 29 is Ré4 and 36 is
    // Ré5. In the line below, 33 is La4 and 40 is La5.
    avant.EtendueSol = {29, 36};
    avant.EtendueFa = {33, 40};
    const Extras e = ChargerDepuis(lignes, avant, chemin);
    QCOMPARE(int(e.Cle), cle);
    QCOMPARE(TexteDEtendue(e.EtendueSol), sol);
    QCOMPARE(TexteDEtendue(e.EtendueFa), fa);

    // Saves over the file just read, so this also covers rows whose file still held refused
    // values.
    QCOMPARE(EcritesEtRelues(e, chemin), std::optional(e));
}

void TestExtrasNotation::lueEtRelue()
{
    QFETCH(QString, lignes);
    QFETCH(int, armure);
    QFETCH(bool, auHasard);
    QFETCH(int, alterations);
    QFETCH(int, cle);
    QFETCH(bool, etendue);

    QTemporaryDir dossier;
    const QString chemin = dossier.filePath(QStringLiteral("reglages.ini"));
    QVERIFY(EcrireExtras(chemin, lignes));

    Extras e;
    ChargerExtras(e, chemin);
    QCOMPARE(e.Armure, armure);
    QCOMPARE(e.ArmureAuHasard, auHasard);
    QCOMPARE(int(e.Alterations), alterations);
    QCOMPARE(int(e.Cle), cle);
    // Asked of the object as loaded, before anything is saved.
    QCOMPARE(e.NotationEtendue(), etendue);

    // Written back, it reads the same.
    QCOMPARE(EcritesEtRelues(e, chemin), std::optional(e));
    // Looks at the stored text itself: a random key must be written as hasard and not as its 0,
    // while a refused 8 must have become 0 and seven flats must stay -7.
    QSettings brut(chemin, QSettings::IniFormat);
    QCOMPARE(brut.value(QStringLiteral("Extras/Armure")).toString(),
             auHasard ? QStringLiteral("hasard") : QString::number(armure));
}

QTEST_GUILESS_MAIN(TestExtrasNotation)
#include "tst_extrasnotation.moc"
