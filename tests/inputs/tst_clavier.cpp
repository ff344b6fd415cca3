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
    void touches_data();
    void touches();
    void lesBoutonsNePrennentPasLeFocus();
};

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
    QTest::newRow("capital S, with Shift") << int(Qt::Key_S) << int(Qt::ShiftModifier) << 4;
    QTest::newRow("US number row 1") << int(Qt::Key_1) << sans << 0;
    QTest::newRow("US number row 7") << int(Qt::Key_7) << sans << 6;
    QTest::newRow("keypad 3") << int(Qt::Key_3) << int(Qt::KeypadModifier) << 2;
    QTest::newRow("AZERTY 1 unshifted: &") << int(Qt::Key_Ampersand) << sans << 0;
    QTest::newRow("AZERTY 2 unshifted: é") << int(Qt::Key_Eacute) << sans << 1;
    QTest::newRow("AZERTY 3 unshifted: \"") << int(Qt::Key_QuoteDbl) << sans << 2;
    QTest::newRow("AZERTY 4 unshifted: '") << int(Qt::Key_Apostrophe) << sans << 3;
    QTest::newRow("AZERTY 5 unshifted: (") << int(Qt::Key_ParenLeft) << sans << 4;
    QTest::newRow("AZERTY 6 unshifted: -") << int(Qt::Key_Minus) << sans << 5;
    QTest::newRow("AZERTY 7 unshifted: è") << int(Qt::Key_Egrave) << sans << 6;
    QTest::newRow("AZERTY 2 with Shift") << int(Qt::Key_2) << int(Qt::ShiftModifier) << 1;
    QTest::newRow("8 names nothing") << int(Qt::Key_8) << sans << -1;
    QTest::newRow("0 names nothing") << int(Qt::Key_0) << sans << -1;
    QTest::newRow("A names nothing") << int(Qt::Key_A) << sans << -1;
    QTest::newRow("Ctrl+T is the window's") << int(Qt::Key_T) << int(Qt::ControlModifier) << -1;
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
    QCOMPARE(trouve ? *trouve : -1, nom);
}

void TestClavier::lesBoutonsNePrennentPasLeFocus()
{
    RangeeDeNotes rangee;
    QSignalSpy choix(&rangee, &RangeeDeNotes::nomChoisi);
    const auto boutons = rangee.findChildren<QPushButton *>();
    QCOMPARE(boutons.size(), 7);
    QStringList textes;
    for (QPushButton *b : boutons) {
        textes << b->text();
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
                          "Si\nI, 7"}));
    QTest::mouseClick(boutons[4], Qt::LeftButton);
    QTest::mouseClick(boutons[1], Qt::LeftButton);
    QCOMPARE(choix.size(), 2);
    QCOMPARE(choix[0][0].toInt(), 4);
    QCOMPARE(choix[1][0].toInt(), 1);
}

QTEST_MAIN(TestClavier)
#include "tst_clavier.moc"
