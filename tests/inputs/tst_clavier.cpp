/*
 * Checks how key presses and button clicks turn into note answers. Two tables call NomDeLaTouche
 * and AlterationDeLaTouche directly, while other tests take an EntreeClavier through Ouvrir,
 * NouvelAffichage, then Touche or Bouton, and read its reponse signal with a QSignalSpy.
 * RangeeDeNotes is clicked on its own and watched through nomChoisi; no test here connects it to
 * an EntreeClavier. Names run from 0 (Do) to 6 (Si), and accidentals are -1, 0 or 1. On a display
 * with altered notes a typed name is held back until an accidental, another name, the next
 * display, closing or the end of the wait lets it go.
 */
#include "inputs/clavier.h"
#include "ui/rangeedenotes.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

// Keys are read as keys: a US and a French keyboard name the notes alike.
class TestClavier : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs a slot once per row of the slot with the same name plus _data, so the two must
    // be renamed together.
    void touches_data();
    void touches();
    void lesBoutonsNePrennentPasLeFocus();
    void touchesDAlteration_data();
    void touchesDAlteration();
    void nomsAlteres_data();
    void nomsAlteres();
    void unNomSeulAttendSonAlteration();
    void lAffichageSuivantPrendLeNomEnAttente();
    void boutonsAlteres();
};

namespace {

// The answers emitted so far, as the learner reads them, from `depuis`.
QString Textes(const QSignalSpy &spy, qsizetype depuis = 0)
{
    QStringList t;
    // When nothing was emitted since `depuis` the loop does not run and the result is empty, which
    // nomsAlteres shows as "-".
    for (qsizetype i = depuis; i < spy.size(); ++i)
        t << TexteDeReponse(spy[i][0].value<Reponse>());
    return t.join(QLatin1Char(','));
}

} // namespace

void TestClavier::touches_data()
{
    QTest::addColumn<int>("touche");
    QTest::addColumn<int>("modificateurs");
    QTest::addColumn<int>("nom"); // -1: no note

    const int sans = int(Qt::NoModifier);
    QTest::newRow("D, do") << int(Qt::Key_D) << sans << 0;
    QTest::newRow("R, ré") << int(Qt::Key_R) << sans << 1;
    QTest::newRow("M, mi") << int(Qt::Key_M) << sans << 2;
    QTest::newRow("F, fa") << int(Qt::Key_F) << sans << 3;
    QTest::newRow("S, sol") << int(Qt::Key_S) << sans << 4;
    QTest::newRow("L, la") << int(Qt::Key_L) << sans << 5;
    QTest::newRow("I, si") << int(Qt::Key_I) << sans << 6;
    // Shift and the keypad flag leave a key's name unchanged, whereas the Ctrl and Alt rows below
    // expect none.
    QTest::newRow("capital S, with Shift") << int(Qt::Key_S) << int(Qt::ShiftModifier) << 4;
    QTest::newRow("US number row 1") << int(Qt::Key_1) << sans << 0;
    QTest::newRow("US number row 7") << int(Qt::Key_7) << sans << 6;
    QTest::newRow("keypad 3") << int(Qt::Key_3) << int(Qt::KeypadModifier) << 2;
    QTest::newRow("AZERTY 1 unshifted: &") << int(Qt::Key_Ampersand) << sans << 0;
    QTest::newRow("AZERTY 2 unshifted: é") << int(Qt::Key_Eacute) << sans << 1;
    QTest::newRow("AZERTY 3 unshifted: \"") << int(Qt::Key_QuoteDbl) << sans << 2;
    QTest::newRow("AZERTY 4 unshifted: '") << int(Qt::Key_Apostrophe) << sans << 3;
    QTest::newRow("AZERTY 5 unshifted: (") << int(Qt::Key_ParenLeft) << sans << 4;
    // This lookup reads - as La even though AlterationDeLaTouche reads the same key as a flat. The
    // choice between them falls to EntreeClavier, depending on the display and on whether a name
    // is waiting.
    QTest::newRow("AZERTY 6 unshifted: -") << int(Qt::Key_Minus) << sans << 5;
    QTest::newRow("AZERTY 7 unshifted: è") << int(Qt::Key_Egrave) << sans << 6;
    QTest::newRow("AZERTY 2 with Shift") << int(Qt::Key_2) << int(Qt::ShiftModifier) << 1;
    QTest::newRow("8 names nothing") << int(Qt::Key_8) << sans << -1;
    QTest::newRow("0 names nothing") << int(Qt::Key_0) << sans << -1;
    QTest::newRow("A names nothing") << int(Qt::Key_A) << sans << -1;
    QTest::newRow("Ctrl+T is the window's") << int(Qt::Key_T) << int(Qt::ControlModifier) << -1;
    // D alone gives 0 in the first row, so the modifier by itself must account for the -1 here.
    QTest::newRow("Ctrl+D is no note") << int(Qt::Key_D) << int(Qt::ControlModifier) << -1;
    QTest::newRow("Alt+F opens a menu") << int(Qt::Key_F) << int(Qt::AltModifier) << -1;
    QTest::newRow("Return") << int(Qt::Key_Return) << sans << -1;
}

void TestClavier::touches()
{
    QFETCH(int, touche);
    QFETCH(int, modificateurs);
    QFETCH(int, nom);
    const auto trouve = NomDeLaTouche(touche, Qt::KeyboardModifiers(modificateurs));
    // -1 lies outside the names 0 to 6, so an empty result cannot pass for a note.
    QCOMPARE(trouve ? *trouve : -1, nom);
}

void TestClavier::lesBoutonsNePrennentPasLeFocus()
{
    RangeeDeNotes rangee;
    QSignalSpy choix(&rangee, &RangeeDeNotes::nomChoisi);
    const auto boutons = rangee.findChildren<QPushButton *>();
    // Seven names and two accidentals. The texts and clicks below go by index, so they rely on the
    // buttons being found in the order Do to Si, then ♯ and ♭.
    QCOMPARE(boutons.size(), 9);
    QStringList textes;
    for (QPushButton *b : boutons) {
        textes << b->text();
        // A button with the focus would receive the key presses itself, and Space would click it.
        QCOMPARE(b->focusPolicy(), Qt::NoFocus);
    }
    // Each names its note and, below, the keys that name it.
    QCOMPARE(textes,
             QStringList({"Do\nD, 1",
                          "Ré\nR, 2",
                          "Mi\nM, 3",
                          "Fa\nF, 4",
                          "Sol\nS, 5",
                          "La\nL, 6",
                          "Si\nI, 7",
                          "♯",
                          "♭"}));
    // Indexes 4 and 1 are Sol and Ré in the list just checked; the signal's first argument must
    // carry those same numbers.
    QTest::mouseClick(boutons[4], Qt::LeftButton);
    QTest::mouseClick(boutons[1], Qt::LeftButton);
    QCOMPARE(choix.size(), 2);
    QCOMPARE(choix[0][0].toInt(), 4);
    QCOMPARE(choix[1][0].toInt(), 1);
}

void TestClavier::touchesDAlteration_data()
{
    QTest::addColumn<int>("touche");
    QTest::addColumn<int>("modificateurs");
    // -1 and 0 are real results here, flat and natural, so "none" needs a value outside -1 to 1.
    QTest::addColumn<int>("alteration"); // 9: none

    const int sans = int(Qt::NoModifier);
    QTest::newRow("+") << int(Qt::Key_Plus) << sans << 1;
    QTest::newRow("+ typed with Shift") << int(Qt::Key_Plus) << int(Qt::ShiftModifier) << 1;
    QTest::newRow("keypad +") << int(Qt::Key_Plus) << int(Qt::KeypadModifier) << 1;
    QTest::newRow("#") << int(Qt::Key_NumberSign) << int(Qt::ShiftModifier) << 1;
    QTest::newRow("-") << int(Qt::Key_Minus) << sans << -1;
    QTest::newRow("b") << int(Qt::Key_B) << sans << -1;
    // Natural is an accidental in its own right: 0 is a value found, not the lack of one.
    QTest::newRow("=") << int(Qt::Key_Equal) << sans << 0;
    QTest::newRow("Ctrl+- is the window's") << int(Qt::Key_Minus) << int(Qt::ControlModifier) << 9;
    QTest::newRow("a name's key") << int(Qt::Key_F) << sans << 9;
}

void TestClavier::touchesDAlteration()
{
    QFETCH(int, touche);
    QFETCH(int, modificateurs);
    QFETCH(int, alteration);
    const auto trouvee = AlterationDeLaTouche(touche, Qt::KeyboardModifiers(modificateurs));
    QCOMPARE(trouvee ? *trouvee : 9, alteration);
}

void TestClavier::nomsAlteres_data()
{
    // Keys typed one after the other; after each, the answers it let go ("-" for none), and
    // what stopping let go at the end.
    QTest::addColumn<bool>("alterations"); // the display shows altered notes
    QTest::addColumn<QList<int>>("touches");
    QTest::addColumn<QString>("apres");
    QTest::addColumn<QString>("fin");

    const int F = Qt::Key_F, S = Qt::Key_S, I = Qt::Key_I, L = Qt::Key_L;
    const int plus = Qt::Key_Plus, moins = Qt::Key_Minus, diese = Qt::Key_NumberSign;
    QTest::newRow("natural notes only: a name answers at once")
            << false << QList<int>{F, S} << "Fa Sol"
            << "";
    // With no altered notes nothing is held: F gives Fa, - gives La at once instead of flattening
    // Fa, and + gives nothing.
    QTest::newRow("natural notes only: - is La's key, + names nothing")
            << false << QList<int>{F, moins, plus} << "Fa La -"
            << "";
    QTest::newRow("a name waits, + sharpens it") << true << QList<int>{F, plus} << "- Fa♯"
                                                 << "";
    QTest::newRow("# sharpens") << true << QList<int>{F, diese} << "- Fa♯"
                                << "";
    QTest::newRow("- and b flatten") << true << QList<int>{S, moins, I, Qt::Key_B} << "- Sol♭ - Si♭"
                                     << "";
    QTest::newRow("= says natural at once") << true << QList<int>{F, Qt::Key_Equal} << "- Fa"
                                            << "";
    // F waits; S sends Fa and waits in its place; + sends Sol♯; L waits, and closing sends La.
    // Hence "- Fa Sol♯ -", then "La".
    QTest::newRow("the next name lets the first go as typed")
            << true << QList<int>{F, S, plus, L} << "- Fa Sol♯ -"
            << "La";
    QTest::newRow("a digit's name waits too") << true << QList<int>{Qt::Key_4, plus} << "- Fa♯"
                                              << "";
    // The first - finds no name to flatten, so it is read as La and waits; the second - then
    // flattens that La.
    QTest::newRow("no name waiting: + names nothing, - is La")
            << true << QList<int>{plus, moins, moins} << "- - La♭"
            << "";
    QTest::newRow("stopping lets the waiting name go") << true << QList<int>{F} << "-"
                                                       << "Fa";
}

void TestClavier::nomsAlteres()
{
    QFETCH(bool, alterations);
    QFETCH(QList<int>, touches);
    QFETCH(QString, apres);
    QFETCH(QString, fin);

    EntreeClavier clavier;
    // Nothing here waits for the time to pass: a name waits for what comes after it.
    clavier.setAttente(std::chrono::hours(1));
    QSignalSpy reponses(&clavier, &Entree::reponse);
    // The input has to be open before it takes keys; after Fermer, further down, Touche returns
    // false.
    QVERIFY(clavier.Ouvrir(Extras{}, nullptr));
    clavier.NouvelAffichage(alterations);
    QStringList obtenus;
    for (int touche : touches) {
        // Counted before the key so that only the answers this key lets go are read. Two at once
        // would be joined by a comma and fail to match the expected text.
        const qsizetype avant = reponses.size();
        clavier.Touche(touche, Qt::NoModifier);
        const QString emis = Textes(reponses, avant);
        obtenus << (emis.isEmpty() ? QStringLiteral("-") : emis);
    }
    QCOMPARE(obtenus.join(QLatin1Char(' ')), apres);
    const qsizetype avant = reponses.size();
    // The held name must go out during Fermer itself: the answers are read straight after, without
    // running the event loop.
    clavier.Fermer();
    QCOMPARE(Textes(reponses, avant), fin);
    QVERIFY(!clavier.Touche(Qt::Key_F, Qt::NoModifier));
    // The key refused after closing must add nothing: the count grows by the one name closing let
    // go, or not at all.
    QCOMPARE(reponses.size(), avant + (fin.isEmpty() ? 0 : 1));
    // An answer let go by closing is marked as typed too, like those a key sent.
    for (const auto &r : reponses)
        QCOMPARE(r[0].value<Reponse>().entree, EntreeReponse::clavier);
}

void TestClavier::unNomSeulAttendSonAlteration()
{
    // setAttente is not called here, so the input's own wait runs and is compared with
    // EntreeClavier::Attente at the end.
    EntreeClavier clavier;
    QSignalSpy reponses(&clavier, &Entree::reponse);
    QVERIFY(clavier.Ouvrir(Extras{}, nullptr));
    clavier.NouvelAffichage(true);
    // Taken just before and just after the key press, these two instants bracket the date the
    // answer must bear.
    const Instant avant = Horloge::now();
    QVERIFY(clavier.Touche(Qt::Key_F, Qt::NoModifier));
    const Instant tapee = Horloge::now();
    QCOMPARE(reponses.size(), 0);
    // wait() runs the event loop, which the input's timer needs in order to fire; ten seconds is
    // just the limit before the test fails.
    QVERIFY(reponses.wait(10'000));
    const Instant emise = Horloge::now();
    QCOMPARE(reponses.size(), 1);
    const Reponse r = reponses[0][0].value<Reponse>();
    QCOMPARE(TexteDeReponse(r), QStringLiteral("Fa"));
    // Dated when it was typed, not when its wait ended: the wait costs the learner no time.
    QVERIFY(r.instant >= avant && r.instant <= tapee);
    // The timer counts whole milliseconds from just after the name was dated.
    QVERIFY(emise - r.instant >= EntreeClavier::Attente - std::chrono::milliseconds(1));
}

void TestClavier::lAffichageSuivantPrendLeNomEnAttente()
{
    EntreeClavier clavier;
    // With an hour to wait, the Sol below can only be let go by the change of display.
    clavier.setAttente(std::chrono::hours(1));
    QSignalSpy reponses(&clavier, &Entree::reponse);
    QVERIFY(clavier.Ouvrir(Extras{}, nullptr));
    clavier.NouvelAffichage(true);
    clavier.Touche(Qt::Key_S, Qt::NoModifier);
    QCOMPARE(reponses.size(), 0);
    // Given before the next display opens, so that it answers the display it was typed for;
    // the next display has only natural notes, where a name answers at once.
    clavier.NouvelAffichage(false);
    QCOMPARE(Textes(reponses), QStringLiteral("Sol"));
    // On the natural display S answers at once and + adds nothing, so the second Sol is not
    // sharpened.
    clavier.Touche(Qt::Key_S, Qt::NoModifier);
    clavier.Touche(Qt::Key_Plus, Qt::NoModifier);
    QCOMPARE(Textes(reponses), QStringLiteral("Sol,Sol"));
}

void TestClavier::boutonsAlteres()
{
    RangeeDeNotes rangee;
    QSignalSpy choix(&rangee, &RangeeDeNotes::nomChoisi);
    auto *diese = rangee.findChild<QPushButton *>(QStringLiteral("btDiese"));
    auto *bemol = rangee.findChild<QPushButton *>(QStringLiteral("btBemol"));
    auto *fa = rangee.findChild<QPushButton *>(QStringLiteral("btNote3"));
    QVERIFY(diese && bemol && fa);
    // The four clicks on Fa give, in turn: ♯ pressed, 3 and 1; ♯ already used up, 3 and 0; ♭
    // replaced by ♯, 3 and 1; ♭ pressed twice, 3 and 0.
    QTest::mouseClick(diese, Qt::LeftButton);
    QTest::mouseClick(fa, Qt::LeftButton);
    // The accidental goes with one name only.
    QTest::mouseClick(fa, Qt::LeftButton);
    QTest::mouseClick(bemol, Qt::LeftButton);
    QTest::mouseClick(diese, Qt::LeftButton); // one at a time: ♯ replaces ♭
    QTest::mouseClick(fa, Qt::LeftButton);
    QTest::mouseClick(bemol, Qt::LeftButton);
    QTest::mouseClick(bemol, Qt::LeftButton); // pressed again: let go
    QTest::mouseClick(fa, Qt::LeftButton);
    QStringList t;
    // Name and accidental are written side by side, so "31" is Fa with ♯ and "30" Fa alone; a flat
    // would read "3-1".
    for (const auto &c : choix)
        t << QStringLiteral("%1%2").arg(c[0].toInt()).arg(c[1].toInt());
    QCOMPARE(t, QStringList({"31", "30", "31", "30"}));
    // No accidental may stay pressed once a name has been chosen, or it would alter the next one.
    QVERIFY(!diese->isChecked() && !bemol->isChecked());

    // The keyboard's input answers a button at once, accidental and all, as "boutons".
    EntreeClavier clavier;
    clavier.setAttente(std::chrono::hours(1));
    QSignalSpy reponses(&clavier, &Entree::reponse);
    QVERIFY(clavier.Ouvrir(Extras{}, nullptr));
    clavier.NouvelAffichage(true);
    // Altered notes are on and the wait is an hour, so a button's name held like a typed one would
    // be missing from the answers below.
    clavier.Bouton(3, 1);
    clavier.Bouton(6, -1);
    // An accidental of 2 gives no answer at all, rather than a plain Si: the list below ends at
    // Si♭.
    clavier.Bouton(6, 2); // no such accidental
    QCOMPARE(Textes(reponses), QStringLiteral("Fa♯,Si♭"));
    QCOMPARE(reponses[0][0].value<Reponse>().entree, EntreeReponse::boutons);
}

// The buttons are widgets and need the application object QTEST_MAIN creates; QTEST_GUILESS_MAIN
// would not provide one fit for them.
QTEST_MAIN(TestClavier)
#include "tst_clavier.moc"
