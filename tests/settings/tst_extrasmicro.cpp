/*
 * Tests how microphone, heard note, adapted staff and chosen note settings survive the settings
 * file. Most tests write raw [Extras] lines to a file in a temporary directory, load them over an
 * Extras object and compare the fields; several then save the result and read it again. Because a
 * refused value leaves the field as it was, the object's state before loading decides what such a
 * row must expect.
 */
#include "settings/extras.h"
#include "settings/fichierextras.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

// The microphone's reference pitch and tolerance in [Extras]: what a file holds is read back,
// and a value the program would not write is skipped.
class TestExtrasMicro : public QObject
{
    Q_OBJECT

private slots:
    // The single test without a file: it pins the defaults that the refused rows further down fall
    // back on.
    void parDefautLaNoteLaPlusProcheDeLa440();
    void lecture_data();
    void lecture();
    void allerRetour();
    void noteJusteLue_data();
    void noteJusteLue();
    void porteeAdapteeLue_data();
    void porteeAdapteeLue();
    void notesChoisiesLues_data();
    void notesChoisiesLues();
};

void TestExtrasMicro::parDefautLaNoteLaPlusProcheDeLa440()
{
    const Extras e;
    QCOMPARE(e.DiapasonLa, 440);
    QCOMPARE(e.Justesse, JustesseExigee::lecture);
    // Reading mode accepts half a semitone either way, so the nearest note is the one heard.
    QCOMPARE(ToleranceCents(e.Justesse), 50.f);
}

void TestExtrasMicro::lecture_data()
{
    QTest::addColumn<QString>("lignes");
    QTest::addColumn<int>("diapason");
    QTest::addColumn<int>("justesse");

    const int lecture = int(JustesseExigee::lecture);
    // The lines column goes into the file as it stands, after the [Extras] heading; an empty one
    // leaves the group without keys.
    QTest::newRow("nothing stored") << "" << 440 << lecture;
    QTest::newRow("443 Hz, 30 cents") << "DiapasonLa=443\nJustesse=30\n"
                                      << 443 << int(JustesseExigee::cents30);
    // 415 and 466 are both accepted, while 414 and 467 below are skipped and leave 440: the range
    // includes its ends.
    QTest::newRow("the lowest, 15 cents") << "DiapasonLa=415\nJustesse=15\n"
                                          << 415 << int(JustesseExigee::cents15);
    QTest::newRow("the highest, reading") << "DiapasonLa=466\nJustesse=lecture\n" << 466 << lecture;
    QTest::newRow("below the range") << "DiapasonLa=414\n" << 440 << lecture;
    QTest::newRow("above the range") << "DiapasonLa=467\n" << 440 << lecture;
    // Both keys are refused here, each falling back to its own default.
    QTest::newRow("not a number") << "DiapasonLa=La\nJustesse=20\n" << 440 << lecture;
    // Reading has a tolerance of 50 cents, but it is stored as the word lecture; the number 50 is
    // not one of its spellings.
    QTest::newRow("a tolerance never offered") << "Justesse=50\n" << 440 << lecture;
}

void TestExtrasMicro::lecture()
{
    QFETCH(QString, lignes);
    QFETCH(int, diapason);
    QFETCH(int, justesse);

    // A new directory for each row, removed when the slot returns, so no row reads what another
    // one saved.
    QTemporaryDir dossier;
    const QString chemin = dossier.filePath(QStringLiteral("reglages.ini"));
    QVERIFY(EcrireExtras(chemin, lignes));

    Extras e;
    ChargerExtras(e, chemin);
    QCOMPARE(e.DiapasonLa, diapason);
    QCOMPARE(int(e.Justesse), justesse);
}

void TestExtrasMicro::allerRetour()
{
    QTemporaryDir dossier;
    const QString chemin = dossier.filePath(QStringLiteral("reglages.ini"));
    Extras e;
    e.DiapasonLa = 447;
    e.Justesse = JustesseExigee::cents15;
    // EcritesEtRelues gives an empty optional when saving fails; comparing it with a filled one
    // makes that a plain test failure, with nothing to dereference.
    QCOMPARE(EcritesEtRelues(e, chemin), std::optional(e));
    QFile fichier(chemin);
    QVERIFY(fichier.open(QIODevice::ReadOnly));
    const QByteArray texte = fichier.readAll();
    // The round trip alone would also pass if writer and reader shared another spelling, such as
    // an enum position. This pins the text in the file: the pitch in hertz and the tolerance in
    // cents.
    QVERIFY2(texte.contains("DiapasonLa=447") && texte.contains("Justesse=15"), texte.constData());
}

void TestExtrasMicro::noteJusteLue_data()
{
    QTest::addColumn<QString>("lignes");
    QTest::addColumn<bool>("entendre");
    QTest::addColumn<InstrumentNote>("instrument");

    QTest::newRow("nothing stored: off, the piano") << "" << false << InstrumentNote::piano;
    QTest::newRow("on, the flute") << "EntendreNote=1\nInstrumentNote=flute\n"
                                   << true << InstrumentNote::flute;
    // Both values are refused, so the flag stays off although 2 is not zero, and the instrument
    // stays the piano.
    QTest::newRow("an instrument never offered, a flag not 0 or 1")
            << "EntendreNote=2\nInstrumentNote=banjo\n"
            << false << InstrumentNote::piano;
}

void TestExtrasMicro::noteJusteLue()
{
    QFETCH(QString, lignes);
    QFETCH(bool, entendre);
    QFETCH(InstrumentNote, instrument);

    QTemporaryDir dossier;
    const QString chemin = dossier.filePath(QStringLiteral("reglages.ini"));
    QVERIFY(EcrireExtras(chemin, lignes));

    Extras e;
    ChargerExtras(e, chemin);
    QCOMPARE(e.EntendreNote, entendre);
    QCOMPARE(e.Instrument, instrument);
    // Written back as read.
    QCOMPARE(EcritesEtRelues(e, chemin), std::optional(e));
}

void TestExtrasMicro::porteeAdapteeLue_data()
{
    QTest::addColumn<QString>("lignes");
    QTest::addColumn<bool>("adaptee");

    QTest::newRow("nothing stored: the zoom level's pictures") << "" << false;
    QTest::newRow("on") << "PorteeAdaptee=1\n" << true;
    QTest::newRow("off") << "PorteeAdaptee=0\n" << false;
    // A number other than 0 or 1 is not taken as true.
    QTest::newRow("a flag not 0 or 1 is skipped") << "PorteeAdaptee=2\n" << false;
    QTest::newRow("not a number") << "PorteeAdaptee=oui\n" << false;
}

void TestExtrasMicro::porteeAdapteeLue()
{
    QFETCH(QString, lignes);
    QFETCH(bool, adaptee);

    QTemporaryDir dossier;
    const QString chemin = dossier.filePath(QStringLiteral("reglages.ini"));
    QVERIFY(EcrireExtras(chemin, lignes));

    Extras e;
    ChargerExtras(e, chemin);
    QCOMPARE(e.PorteeAdaptee, adaptee);
    QVERIFY(EnregistrerExtras(e, nullptr, chemin));
    // Reads the key without going through ChargerExtras. It must be written even when off: a
    // missing key would give an empty string, not 0. A file that held 2 must hold 0 after saving.
    QSettings relu(chemin, QSettings::IniFormat);
    QCOMPARE(relu.value(QStringLiteral("Extras/PorteeAdaptee")).toString(),
             adaptee ? QStringLiteral("1") : QStringLiteral("0"));
}

void TestExtrasMicro::notesChoisiesLues_data()
{
    QTest::addColumn<QString>("lignes");
    // Notes are compared as text, in the spelling the program would store.
    QTest::addColumn<QString>("lues"); // as stored again
    // What the settings held before: a value that cannot be read leaves them.
    const QString avant = QStringLiteral("Do5");

    QTest::newRow("nothing stored") << "" << avant;
    QTest::newRow("three notes") << "NotesChoisies=Mi4 Sol4 Si4\n"
                                 << "Mi4 Sol4 Si4";
    // The list is sorted by pitch, the second Mi4 is dropped and the double space does no harm.
    QTest::newRow("any order, repeats dropped") << "NotesChoisies=Si4 Mi4 Mi4  Ré6\n"
                                                << "Mi4 Si4 Ré6";
    // An empty value is a valid choice and replaces Do5 with an empty list, whereas a missing key
    // leaves Do5 in place.
    QTest::newRow("empty: every note of the range") << "NotesChoisies=\n"
                                                    << "";
    // One bad name refuses the whole value: Mi4 is not kept on its own, and Do5 remains.
    QTest::newRow("an unknown name") << "NotesChoisies=Mi4 Xa4\n" << avant;
    QTest::newRow("no octave") << "NotesChoisies=Mi\n" << avant;
    QTest::newRow("an octave beyond the numbering") << "NotesChoisies=Mi10\n" << avant;
    QTest::newRow("lower case is another name") << "NotesChoisies=mi4\n" << avant;
}

void TestExtrasMicro::notesChoisiesLues()
{
    QFETCH(QString, lignes);
    QFETCH(QString, lues);

    QTemporaryDir dossier;
    const QString chemin = dossier.filePath(QStringLiteral("reglages.ini"));
    QVERIFY(EcrireExtras(chemin, lignes));
    Extras e;
    // Starts from a list that is not the default, so that a refused value can be told from one
    // read as empty. The result is dereferenced directly, so the text must be readable, and it
    // must match `avant` in the rows.
    e.NotesChoisies = *NotesChoisiesDuTexte(QStringLiteral("Do5"));
    ChargerExtras(e, chemin);
    QCOMPARE(TexteDesNotesChoisies(e.NotesChoisies), lues);
    // The order must hold in memory too, not only in the text.
    QVERIFY(std::is_sorted(e.NotesChoisies.begin(), e.NotesChoisies.end()));
    const std::optional<Extras> relues = EcritesEtRelues(e, chemin);
    // Guards the dereference on the next line.
    QVERIFY(relues);
    QCOMPARE(relues->NotesChoisies, e.NotesChoisies);
}

QTEST_GUILESS_MAIN(TestExtrasMicro)
#include "tst_extrasmicro.moc"
