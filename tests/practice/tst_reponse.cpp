#include "practice/reponse.h"

#include <QTest>

// The MIDI numbers and the program's note numbers name the same keys.
class TestReponse : public QObject
{
    Q_OBJECT

private slots:
    void noteDeMidi_data();
    void noteDeMidi();
    void chaqueNoteRevientParSonMidi();
    void texteDeReponse_data();
    void texteDeReponse();
};

void TestReponse::noteDeMidi_data()
{
    QTest::addColumn<int>("midi");
    QTest::addColumn<int>("note"); // -1: no note number

    QTest::newRow("middle C is Do4") << 60 << 28;
    QTest::newRow("A 440 is La4") << 69 << 33;
    QTest::newRow("Mi4, bottom line of the treble clef") << 64 << 30;
    QTest::newRow("Sol4, bottom line of the bass clef") << 67 << 32;
    QTest::newRow("Ré3") << 50 << 22;
    QTest::newRow("Sol6, default high note") << 91 << 46;
    QTest::newRow("Si8, highest note of the dialog") << 119 << 62;
    QTest::newRow("Do0, lowest note number") << 12 << 0;
    QTest::newRow("Sol9, highest MIDI key") << 127 << 67;
    QTest::newRow("below Do0") << 11 << -1;
    QTest::newRow("MIDI 0") << 0 << -1;
    QTest::newRow("C sharp 4") << 61 << -1;
    QTest::newRow("B flat 3") << 58 << -1;
    QTest::newRow("beyond MIDI") << 128 << -1;
    QTest::newRow("negative") << -5 << -1;
}

void TestReponse::noteDeMidi()
{
    QFETCH(int, midi);
    QFETCH(int, note);
    const auto trouvee = NoteDeMidi(midi);
    QCOMPARE(trouvee ? int(*trouvee) : -1, note);

    const Reponse r = ReponseDeMidi(midi, EntreeReponse::midi, Instant{});
    QCOMPARE(r.genre, note >= 0 ? Reponse::Genre::hauteur : Reponse::Genre::sansNom);
    QCOMPARE(int(r.valeur), note >= 0 ? note : midi);
}

void TestReponse::chaqueNoteRevientParSonMidi()
{
    // Every note a MIDI key can name, both clefs' whole range among them.
    for (int note = 0; note <= 67; ++note) {
        const int midi = MidiDeNote(NumeroNote(note));
        QVERIFY2(midi >= 12 && midi <= 127, qPrintable(QString::number(note)));
        QCOMPARE(int(*NoteDeMidi(midi)), note);
    }
    QCOMPARE(MidiDeNote(69), 131); // Si9: beyond the last MIDI key
}

void TestReponse::texteDeReponse_data()
{
    QTest::addColumn<int>("genre");
    QTest::addColumn<int>("valeur");
    QTest::addColumn<QString>("texte");

    QTest::newRow("name") << int(Reponse::Genre::nom) << 1 << QStringLiteral("Ré");
    QTest::newRow("pitch") << int(Reponse::Genre::hauteur) << 28 << QStringLiteral("Do4");
    QTest::newRow("black key") << int(Reponse::Genre::sansNom) << 61 << QStringLiteral("Do♯4");
    QTest::newRow("below Do0") << int(Reponse::Genre::sansNom) << 11 << QStringLiteral("Si-1");
    QTest::newRow("name out of range") << int(Reponse::Genre::nom) << 9 << QString();
}

void TestReponse::texteDeReponse()
{
    QFETCH(int, genre);
    QFETCH(int, valeur);
    QFETCH(QString, texte);
    Reponse r;
    r.genre = Reponse::Genre(genre);
    r.valeur = qint16(valeur);
    QCOMPARE(TexteDeReponse(r), texte);
}

QTEST_GUILESS_MAIN(TestReponse)
#include "tst_reponse.moc"
