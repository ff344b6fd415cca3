/*
 * Checks the conversions between note numbers, clefs, note values and their texts, then the
 * durations, the start-up defaults and the search for the home folder. Several checks are driven
 * by tables: a slot ending in _data fills the rows, and Qt Test then runs the slot of the same
 * name once per row. The checks share no members, but those on the home folder change HOME for the
 * whole process and put it back before they compare.
 */
#include "settings/dossiers.h"
#include "settings/nomsnotes.h"
#include "settings/parametres.h"

#include <QtTest>

#include <pwd.h>
#include <unistd.h>

// Qt Test finds the tests through the meta-object, so they have to stay private slots. Because the
// class with Q_OBJECT sits in a .cpp file, its .moc file is included at the end.
class TestParametres : public QObject
{
    Q_OBJECT

private slots:
    void noteEnClairVersNumero_data();
    void noteEnClairVersNumero();
    void numeroVersNoteEnClair_data();
    void numeroVersNoteEnClair();
    void allerRetourDeToutesLesNotesDuDialogue();
    void texteDeNoteEnUtf8();
    void nomsDeCle_data();
    void nomsDeCle();
    void nomsDeValeur_data();
    void nomsDeValeur();
    void valeursHorsTableSansTexte();
    void dureesDesTypes();
    void defautsDUnDemarrage();
    void dossierPersonnel_data();
    void dossierPersonnel();
    void dossierPersonnelSansHome();
};

void TestParametres::noteEnClairVersNumero_data()
{
    QTest::addColumn<QString>("nom");
    QTest::addColumn<int>("octave");
    QTest::addColumn<int>("numero");
    // A number is seven times the octave plus the rank of the name, from 0 for Do to 6 for Si: Sol
    // 6 gives 6 * 7 + 4 = 46.
    QTest::newRow("Do 4") << "Do" << 4 << 28;
    QTest::newRow("Sol 6") << "Sol" << 6 << 46;
    QTest::newRow("Si 8") << "Si" << 8 << 62;
    QTest::newRow("Do 0") << "Do" << 0 << 0;
    QTest::newRow("Ré 3") << "Ré" << 3 << 22;
    // A name that matches nothing takes rank 7, one past Si, so do 4 gives 4 * 7 + 7 = 35. No
    // error is reported: a caller that needs a real note has to check the name itself.
    QTest::newRow("lower-case name counts as the Do of the next octave") << "do" << 4 << 35;
    QTest::newRow("empty name") << "" << 0 << 7;
    QTest::newRow("name without its accent") << "Re" << 3 << 28;
    QTest::newRow("wraps at 16 bits") << "Ré" << 9363 << 6; // 65542 mod 65536
}

void TestParametres::noteEnClairVersNumero()
{
    QFETCH(QString, nom);
    QFETCH(int, octave);
    QFETCH(int, numero);
    QCOMPARE(int(NoteEnClairToNumeroNote(nom, quint16(octave))), numero);
}

void TestParametres::numeroVersNoteEnClair_data()
{
    QTest::addColumn<int>("numero");
    QTest::addColumn<QString>("nom");
    QTest::addColumn<int>("octave");
    QTest::addColumn<QString>("texte");
    QTest::newRow("46") << 46 << "Sol" << 6 << "Sol6";
    QTest::newRow("62") << 62 << "Si" << 8 << "Si8";
    QTest::newRow("0") << 0 << "Do" << 0 << "Do0";
    QTest::newRow("28") << 28 << "Do" << 4 << "Do4";
    QTest::newRow("22") << 22 << "Ré" << 3 << "Ré3";
    QTest::newRow("30") << 30 << "Mi" << 4 << "Mi4";
    QTest::newRow("octave 10 has two digits") << 70 << "Do" << 10 << "Do10";
}

void TestParametres::numeroVersNoteEnClair()
{
    QFETCH(int, numero);
    QFETCH(QString, nom);
    QFETCH(int, octave);
    QFETCH(QString, texte);
    QString NomNote;
    // Starts at a value no row expects, so an octave left unwritten cannot pass for the 0 of the
    // first note.
    quint16 HauteurNote = 99;
    NumeroNoteToNoteEnClair(NumeroNote(numero), NomNote, HauteurNote);
    QCOMPARE(NomNote, nom);
    QCOMPARE(int(HauteurNote), octave);
    QCOMPARE(NumeroNoteToString(NumeroNote(numero)), texte);
}

void TestParametres::allerRetourDeToutesLesNotesDuDialogue()
{
    // 0 to 62 runs from Do0 to Si8, nine octaves of seven notes.
    for (int numero = 0; numero <= 62; ++numero) {
        QString nom;
        quint16 octave = 0;
        NumeroNoteToNoteEnClair(NumeroNote(numero), nom, octave);
        QCOMPARE(int(NoteEnClairToNumeroNote(nom, octave)), numero);
    }
}

void TestParametres::texteDeNoteEnUtf8()
{
    // The stored form is compared byte for byte: "Ré3" is four bytes, the octave digit last.
    const QByteArray octets = NumeroNoteToString(22).toUtf8();
    // The literal is cut before the 3 because a hex escape takes every hex digit that follows, and
    // \xa93 would not fit in one byte.
    QCOMPARE(octets,
             QByteArray("R\xc3\xa9"
                        "3"));
}

void TestParametres::nomsDeCle_data()
{
    QTest::addColumn<QString>("texte");
    QTest::addColumn<int>("cle");
    QTest::newRow("sol") << "sol" << 0;
    QTest::newRow("fa") << "fa" << 1;
    QTest::newRow("capital letter names nothing") << "Sol" << 2;
    QTest::newRow("empty names nothing") << "" << 2;
}

void TestParametres::nomsDeCle()
{
    QFETCH(QString, texte);
    QFETCH(int, cle);
    QCOMPARE(int(StringToTypeCle(texte)), cle);
    // 2 is the answer for a text that names no clef. It has no text of its own, so only 0 and 1
    // are converted back.
    if (cle < 2)
        QCOMPARE(TypeCleToString(TypeDeCle(cle)), texte);
}

void TestParametres::nomsDeValeur_data()
{
    QTest::addColumn<QString>("texte");
    QTest::addColumn<int>("type");
    // The position in this array is the expected enum value, so the order matters.
    const char *noms[] = {"toutes", "doublecroche", "croche", "noire", "blanche", "ronde"};
    for (int i = 0; i < 6; ++i)
        QTest::newRow(noms[i]) << noms[i] << i;
    QTest::newRow("capital letter is a whole rest") << "Noire" << 6;
    QTest::newRow("empty is a whole rest") << "" << 6;
}

void TestParametres::nomsDeValeur()
{
    QFETCH(QString, texte);
    QFETCH(int, type);
    QCOMPARE(int(StringToTypeNote(texte)), type);
    if (type < 6)
        QCOMPARE(TypeNoteToString(TypeDeNote(type)), texte);
}

void TestParametres::valeursHorsTableSansTexte()
{
    // Numbers outside the names must give an empty text.
    QCOMPARE(TypeCleToString(TypeDeCle(2)), QString());
    QCOMPARE(TypeCleToString(TypeDeCle(255)), QString());
    QCOMPARE(TypeNoteToString(TypeDeNote::silpause), QString());
    QCOMPARE(TypeNoteToString(TypeDeNote(200)), QString());
}

void TestParametres::dureesDesTypes()
{
    // Durations count in sixteenth notes: 1 for doublecroche, 4 for noire, 16 for ronde. Index 0,
    // toutes, has no length, and the rests from 6 on run the other way, from 16 down to 1.
    const int attendues[] = {0, 1, 2, 4, 8, 16, 16, 8, 4, 2, 1};
    for (int t = 0; t <= 10; ++t) {
        QCOMPARE(DureeDeType(TypeDeNote(t)), attendues[t]);
        QCOMPARE(EstUneNote(TypeDeNote(t)), t < 6);
    }
}

void TestParametres::defautsDUnDemarrage()
{
    const Parametres p = ParametresParDefaut(QStringLiteral("/home/eleve/"));
    QCOMPARE(p.Intervalle, quint16(1000));
    QCOMPARE(p.NoteBasse, NumeroNote(28));
    QCOMPARE(p.NoteHaute, NumeroNote(46));
    QCOMPARE(p.NbNotesParmesure, quint16(1));
    QCOMPARE(p.NbMesuresParAff, quint16(1));
    QCOMPARE(p.MonTypeDeNotes, TypeDeNote::noire);
    QCOMPARE(p.MonTypeDeCle, TypeDeCle::sol);
    QCOMPARE(p.LectureDecallee, false);
    QCOMPARE(p.AffNomNotes, true);
    QCOMPARE(p.Zoom, quint16(100));
    QCOMPARE(p.AffSilences, false);
    QCOMPARE(p.DureeMetronome, quint16(1000));
    QCOMPARE(p.UseMetronome, true);
    QCOMPARE(p.DossierPerso, QStringLiteral("/home/eleve/"));
    // The sound folder is appended to the home folder as it stands, so the argument must end with
    // a slash.
    QCOMPARE(p.DossierDesSons, QStringLiteral("/home/eleve/.Portelecteur/"));
    QCOMPARE(p.fPathToSoundFile, QStringLiteral("/home/eleve/.Portelecteur/SonMetronome0.wav"));
}

void TestParametres::dossierPersonnel_data()
{
    QTest::addColumn<QByteArray>("home");
    QTest::addColumn<QString>("attendu");
    QTest::newRow("without trailing slash") << QByteArray("/home/eleve") << "/home/eleve/";
    QTest::newRow("with trailing slash") << QByteArray("/home/eleve/") << "/home/eleve/";
    QTest::newRow("root") << QByteArray("/") << "/";
}

void TestParametres::dossierPersonnel()
{
    QFETCH(QByteArray, home);
    QFETCH(QString, attendu);
    const QByteArray avant = qgetenv("HOME");
    qputenv("HOME", home);
    const QString chemin = GetUserPath();
    // HOME is restored before the comparison, since a failing QCOMPARE returns at once and would
    // leave the changed value to later tests.
    qputenv("HOME", avant);
    QCOMPARE(chemin, attendu);
}

void TestParametres::dossierPersonnelSansHome()
{
    // Without HOME the account entry gives the home folder.
    const QByteArray avant = qgetenv("HOME");
    qunsetenv("HOME");
    const QString chemin = GetUserPath();
    qputenv("HOME", avant);
    const passwd *compte = getpwuid(getuid());
    QVERIFY(compte);
    // getpwuid returns storage that a later call may overwrite, so the folder is copied into a
    // QString straight away.
    QString attendu = QString::fromLocal8Bit(compte->pw_dir);
    if (!attendu.endsWith('/'))
        attendu += '/';
    QCOMPARE(chemin, attendu);
}

QTEST_GUILESS_MAIN(TestParametres)
#include "tst_parametres.moc"
