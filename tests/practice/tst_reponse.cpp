/*
 * Checks the conversions between MIDI pitches, note numbers and written notes in a clef, and the
 * texts made from answers. Note numbers count seven natural notes per octave from Do0, MIDI counts
 * twelve semitones, so black keys have no note number. The first tests convert without a clef; the
 * later ones add it, the bass clef sounding two octaves below what its note numbers say. An answer
 * from MIDI starts as a raw pitch, and LueDansLaCle turns it into a written note or marks it as
 * having none. The expected pitches are literals or are computed here, independently of the
 * functions under test.
 */
#include "practice/reponse.h"

#include <QTest>

#include <tuple>

// The MIDI numbers and the program's note numbers name the same keys, and each clef's written
// notes sound where they belong.
class TestReponse : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs a slot once for each row filled in by the slot of the same name plus _data, so
    // the two names must stay paired.
    void noteDeMidi_data();
    void noteDeMidi();
    void chaqueNoteRevientParSonMidi();
    void hauteurSonnante_data();
    void hauteurSonnante();
    void lueDansLaCle_data();
    void lueDansLaCle();
    void texteDeReponse_data();
    void texteDeReponse();
};

void TestReponse::noteDeMidi_data()
{
    QTest::addColumn<int>("midi");
    QTest::addColumn<int>("note"); // -1: no note number

    // 60 is 12 + 4 × 12 + 0, so octave 4, degree 0, and the note number is 4 × 7 + 0 = 28.
    QTest::newRow("middle C is Do4") << 60 << 28;
    QTest::newRow("A 440 is La4") << 69 << 33;
    QTest::newRow("Mi4, bottom line of the treble clef") << 64 << 30;
    QTest::newRow("Sol4, bottom line of the bass clef") << 67 << 32;
    QTest::newRow("Ré3") << 50 << 22;
    QTest::newRow("Sol6, default high note") << 91 << 46;
    QTest::newRow("Si8, highest note of the dialog") << 119 << 62;
    QTest::newRow("Do0, lowest note number") << 12 << 0;
    QTest::newRow("Sol9, highest MIDI key") << 127 << 67;
    // Do0 is MIDI 12, so 11 would need a negative note number.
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
    // -1 can stand for an empty result because the lowest note number is 0.
    QCOMPARE(trouvee ? int(*trouvee) : -1, note);

    // A played pitch waits for the exercise's clef before it is a note.
    const Reponse r = ReponseDeMidi(midi, EntreeReponse::midi, Instant{});
    QCOMPARE(r.genre, Reponse::Genre::sonnant);
    // The raw pitch is kept even where there is no note: -5, 61 and 128 must come back unchanged,
    // so valeur has to hold more than a signed byte.
    QCOMPARE(int(r.valeur), midi);
}

void TestReponse::chaqueNoteRevientParSonMidi()
{
    // Every note a MIDI key can name, both clefs' whole range among them.
    for (int note = 0; note <= 67; ++note) {
        const int midi = MidiDeNote(NumeroNote(note));
        // The bounds are the pitches of the two ends of the loop: note 0 gives 12 and note 67
        // gives 127.
        QVERIFY2(midi >= 12 && midi <= 127, qPrintable(QString::number(note)));
        QCOMPARE(int(*NoteDeMidi(midi)), note);
    }
    // 69 is 9 × 7 + 6, so 12 + 9 × 12 + 11 = 131: this direction converts without capping at 127.
    QCOMPARE(MidiDeNote(69), 131); // Si9: beyond the last MIDI key
}

void TestReponse::hauteurSonnante_data()
{
    QTest::addColumn<int>("cle");
    QTest::addColumn<int>("note");
    QTest::addColumn<int>("midi");
    QTest::addColumn<QString>("texte");

    // Every note of both clefs' whole range, 0 to 62 as the options dialog numbers them, walked
    // up and down from each clef's bottom line by the steps of the scale: the treble clef's Mi4
    // (30) sounds E4 (64), the bass clef's Sol4 (32) sounds G2 (43).
    const int pas[7] = {2, 2, 1, 2, 2, 2, 1}; // from Do to Ré, … from Si to the next Do
    const char *noms[7] = {"Do", "Ré", "Mi", "Fa", "Sol", "La", "Si"};
    for (const auto &[cle, ligne, midiDeLaLigne, octavesPlusBas] :
         {std::tuple{TypeDeCle::sol, 30, 64, 0}, std::tuple{TypeDeCle::fa, 32, 43, 2}}) {
        for (int note = 0; note <= 62; ++note) {
            // At most one of the two loops below runs, and neither does when the note is the
            // bottom line itself.
            int midi = midiDeLaLigne;
            // Bass clef, note 34: from 43, the steps at 32 % 7 = 4 and 33 % 7 = 5 add 2 each,
            // which gives 47.
            for (int n = ligne; n < note; ++n)
                midi += pas[n % 7];
            // A step is indexed by its lower note, hence n - 1 on the way down; n stays above
            // note, so the index is never negative.
            for (int n = ligne; n > note; --n)
                midi -= pas[(n - 1) % 7];
            // The name follows the written note but the octave follows the sound: bass note 34 is
            // Si, 34 / 7 - 2 = 2, so "Si2". Bass notes below 14 get an octave below 0.
            const QString texte = QString::fromUtf8(noms[note % 7])
                                  + QString::number(note / 7 - octavesPlusBas);
            QTest::addRow("%s %s%d", cle == TypeDeCle::sol ? "sol" : "fa", noms[note % 7], note / 7)
                    << int(cle) << note << midi << texte;
        }
    }
}

void TestReponse::hauteurSonnante()
{
    QFETCH(int, cle);
    QFETCH(int, note);
    QFETCH(int, midi);
    QFETCH(QString, texte);
    const auto c = TypeDeCle(cle);
    QCOMPARE(MidiSonnant(c, NumeroNote(note)), midi);
    QCOMPARE(TexteSonnant(c, NumeroNote(note)), texte);
    // And back: the pitch played is read as the written note, when a key can play it.
    const auto ecrite = NoteEcrite(c, midi);
    // The bass clef's notes 0 to 13 sound below 12, down to -12 for note 0, and must give no
    // written note.
    if (midi >= 12 && midi <= 127)
        QCOMPARE(ecrite ? int(*ecrite) : -1, note);
    else
        QVERIFY(!ecrite);
}

void TestReponse::lueDansLaCle_data()
{
    QTest::addColumn<int>("cle");
    QTest::addColumn<int>("midi");
    QTest::addColumn<int>("genre");
    QTest::addColumn<int>("valeur");

    const int hauteur = int(Reponse::Genre::hauteur);
    const int sansNom = int(Reponse::Genre::sansNom);
    QTest::newRow("treble clef, middle C") << int(TypeDeCle::sol) << 60 << hauteur << 28;
    // Two octaves up from 60 is 84, which is 12 + 6 × 12, so note 6 × 7 = 42.
    QTest::newRow("bass clef, middle C: Do6 written") << int(TypeDeCle::fa) << 60 << hauteur << 42;
    QTest::newRow("bass clef, G2: its bottom line") << int(TypeDeCle::fa) << 43 << hauteur << 32;
    QTest::newRow("treble clef, G2: Sol2") << int(TypeDeCle::sol) << 43 << hauteur << 18;
    // With sansNom, valeur stays the MIDI number instead of becoming a note number.
    QTest::newRow("black key") << int(TypeDeCle::fa) << 61 << sansNom << 61;
    // Written two octaves higher, this key would be note 67 + 14 = 81, past Si9, which is 69.
    QTest::newRow("bass clef, beyond Si9 written") << int(TypeDeCle::fa) << 127 << sansNom << 127;
    QTest::newRow("below Do0") << int(TypeDeCle::sol) << 11 << sansNom << 11;
}

void TestReponse::lueDansLaCle()
{
    QFETCH(int, cle);
    QFETCH(int, midi);
    QFETCH(int, genre);
    QFETCH(int, valeur);
    const Reponse lue
            = LueDansLaCle(ReponseDeMidi(midi, EntreeReponse::micro, Instant{}), TypeDeCle(cle));
    QCOMPARE(int(lue.genre), genre);
    QCOMPARE(int(lue.valeur), valeur);
    // Reading the answer in a clef must not lose which input it came from.
    QCOMPARE(lue.entree, EntreeReponse::micro);
    // A name is a name in every clef.
    Reponse nom;
    // The genre is left at its default here; only the value is set.
    nom.valeur = 3;
    QCOMPARE(LueDansLaCle(nom, TypeDeCle(cle)).valeur, qint16(3));
}

void TestReponse::texteDeReponse_data()
{
    QTest::addColumn<int>("genre");
    QTest::addColumn<int>("valeur");
    QTest::addColumn<int>("cle");
    QTest::addColumn<int>("alteration");
    QTest::addColumn<QString>("texte");

    const int sol = int(TypeDeCle::sol), fa = int(TypeDeCle::fa);
    QTest::newRow("name") << int(Reponse::Genre::nom) << 1 << fa << 0 << QStringLiteral("Ré");
    QTest::newRow("sharp name") << int(Reponse::Genre::nom) << 3 << sol << 1
                                << QStringLiteral("Fa♯");
    // valeur is the written note 34, Si4, which sounds as Si2; the alteration adds the flat sign
    // before the octave.
    QTest::newRow("flat pitch, bass clef")
            << int(Reponse::Genre::hauteur) << 34 << fa << -1 << QStringLiteral("Si♭2");
    QTest::newRow("pitch") << int(Reponse::Genre::hauteur) << 28 << sol << 0
                           << QStringLiteral("Do4");
    QTest::newRow("bass clef's pitch, as it sounds")
            << int(Reponse::Genre::hauteur) << 32 << fa << 0 << QStringLiteral("Sol2");
    // A sonnant value is already the sounding pitch, so the clef must not shift it again: 43 is
    // Sol2 in the bass clef too.
    QTest::newRow("pitch played") << int(Reponse::Genre::sonnant) << 43 << fa << 0
                                  << QStringLiteral("Sol2");
    QTest::newRow("black key") << int(Reponse::Genre::sansNom) << 61 << fa << 0
                               << QStringLiteral("Do♯4");
    QTest::newRow("black key played")
            << int(Reponse::Genre::sonnant) << 61 << sol << 0 << QStringLiteral("Do♯4");
    // 11 lies one semitone under Do0, in octave -1.
    QTest::newRow("below Do0") << int(Reponse::Genre::sansNom) << 11 << sol << 0
                               << QStringLiteral("Si-1");
    // The seven names are numbered 0 to 6; 9 must give an empty text.
    QTest::newRow("name out of range") << int(Reponse::Genre::nom) << 9 << sol << 0 << QString();
}

void TestReponse::texteDeReponse()
{
    QFETCH(int, genre);
    QFETCH(int, valeur);
    QFETCH(int, cle);
    QFETCH(int, alteration);
    QFETCH(QString, texte);
    Reponse r;
    r.genre = Reponse::Genre(genre);
    r.valeur = qint16(valeur);
    r.alteration = qint8(alteration);
    QCOMPARE(TexteDeReponse(r, TypeDeCle(cle)), texte);
}

// No GUI application is needed. The moc include has to follow the class, because Q_OBJECT is used
// in a .cpp file.
QTEST_GUILESS_MAIN(TestReponse)
#include "tst_reponse.moc"
