/*
 * Checks where the staff, the notes and their names are placed when the range of notes reaches
 * beyond the room its zoom level gives. Most tests have an Exercice draw or initialise itself for
 * a given clef and zoom, then read the pixels or the geometry. The last one feeds plain numbers to
 * PlacerEtendue, which returns a shift and a row for the names, and then to GeometriePlacee, which
 * applies them. The surface size has to be set before Initialiser, because the placement depends
 * on the height.
 */
#include "commun/factices.h"
#include "engine/exercice.h"
#include "engine/placement.h"

#include <QtTest>

namespace {

// An exercise with the program's own pictures, one bar of one note per display, on a surface
// as high as the main window's.
struct Banc
{
    // Draws the whole display at once, so a bench is complete when built and can be const. The
    // range is a single note, which makes the drawing predictable without a script and lets two
    // benches be compared pixel by pixel.
    Banc(TypeDeCle cle, int zoom, int note, TypeDeNote valeur, bool noms)
    {
        p.MonTypeDeCle = cle;
        p.Zoom = quint16(zoom);
        p.NoteBasse = NumeroNote(note);
        p.NoteHaute = NumeroNote(note);
        p.MonTypeDeNotes = valeur;
        p.AffNomNotes = noms;
        p.UseMetronome = false;
        e.images.Creer();
        e.setTailleImage(1920, 301);
        e.Initialiser();
        e.Demarrer();
        e.DessinerAffichage();
    }

    Parametres p;
    GenerateurScripte generateur;
    // Declared last because it is built from the two members before it.
    Exercice e{p, generateur};
};

// First and last rows of the surface that hold anything but white.
std::pair<int, int> RangeesEncrees(const QImage &s)
{
    // Both stay at -1 for a surface that is entirely white.
    int premiere = -1;
    int derniere = -1;
    for (int y = 0; y < s.height(); ++y) {
        for (int x = 0; x < s.width(); ++x) {
            if (s.pixel(x, y) != qRgb(255, 255, 255)) {
                if (premiere < 0)
                    premiere = y;
                derniere = y;
                // One inked pixel settles the row; the scan goes on with the next one, so derniere
                // ends up on the lowest inked row.
                break;
            }
        }
    }
    return {premiere, derniere};
}

} // namespace

class TestPlacement : public QObject
{
    Q_OBJECT

private slots:
    void lesNomsNeTouchentPasLaNote_data();
    void lesNomsNeTouchentPasLaNote();
    void lesNotesHautesRestentSurLaSurface_data();
    void lesNotesHautesRestentSurLaSurface();
    void uneEtendueQuiTientEstDessineeALaPlaceDuNiveau_data();
    void uneEtendueQuiTientEstDessineeALaPlaceDuNiveau();
    void placementSurDesNombres_data();
    void placementSurDesNombres();
};

void TestPlacement::lesNomsNeTouchentPasLaNote_data()
{
    QTest::addColumn<int>("cle");
    QTest::addColumn<int>("zoom");
    QTest::addColumn<int>("note");
    QTest::addColumn<int>("valeur");
    const int sol = int(TypeDeCle::sol);
    const int fa = int(TypeDeCle::fa);
    const int noire = int(TypeDeNote::noire);
    const int croche = int(TypeDeNote::croche);
    // Each the first note that its level's names used to hide.
    QTest::newRow("bass clef 200 %, Do4") << fa << 200 << 28 << noire;
    QTest::newRow("bass clef 200 %, Do4 eighth") << fa << 200 << 28 << croche;
    QTest::newRow("treble clef 200 %, 3 steps below") << sol << 200 << 27 << noire;
    QTest::newRow("treble clef 150 %, 5 steps below") << sol << 150 << 25 << noire;
    QTest::newRow("treble clef 100 %, 7 steps below") << sol << 100 << 23 << croche;
    QTest::newRow("bass clef 100 %, far below") << fa << 100 << 14 << noire;
    // No room below it: the names keep their row, without a patch.
    QTest::newRow("treble clef 200 %, Do2") << sol << 200 << 14 << noire;
}

void TestPlacement::lesNomsNeTouchentPasLaNote()
{
    QFETCH(int, cle);
    QFETCH(int, zoom);
    QFETCH(int, note);
    QFETCH(int, valeur);
    // The two benches differ only in the names, so what differs between their surfaces comes from
    // writing them.
    const Banc sans(TypeDeCle(cle), zoom, note, TypeDeNote(valeur), false);
    const Banc avec(TypeDeCle(cle), zoom, note, TypeDeNote(valeur), true);
    const QImage &a = sans.e.Surface();
    const QImage &b = avec.e.Surface();
    // The loops read both surfaces at the same coordinates.
    QCOMPARE(a.size(), b.size());
    int encre = 0;
    int nom = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            if (p != qRgb(255, 255, 255)) {
                ++encre;
                // Ink here is whatever is drawn without names: staff, clef and note. A letter laid
                // over it changes the pixel, and so does a white patch behind the name; either
                // fails here.
                QVERIFY2(b.pixel(x, y) == p, qPrintable(QStringLiteral("%1, %2").arg(x).arg(y)));
            } else if (b.pixel(x, y) != p) {
                // White without names and not white with them: a pixel of the name.
                ++nom;
            }
        }
    }
    QVERIFY(encre > 0);
    // Leaving the names out would satisfy the check on the ink, so a minimum of written pixels is
    // required.
    QVERIFY2(nom > 20, "the name is written");
}

void TestPlacement::lesNotesHautesRestentSurLaSurface_data()
{
    QTest::addColumn<int>("cle");
    QTest::addColumn<int>("zoom");
    QTest::addColumn<int>("note");
    QTest::newRow("treble clef 200 %, Si6") << int(TypeDeCle::sol) << 200 << 48;
    QTest::newRow("treble clef 200 %, Si8") << int(TypeDeCle::sol) << 200 << 62;
    QTest::newRow("bass clef 200 %, Ré7") << int(TypeDeCle::fa) << 200 << 50;
    QTest::newRow("bass clef 150 %, Si8") << int(TypeDeCle::fa) << 150 << 62;
    QTest::newRow("treble clef 100 %, Si8") << int(TypeDeCle::sol) << 100 << 62;
}

void TestPlacement::lesNotesHautesRestentSurLaSurface()
{
    QFETCH(int, cle);
    QFETCH(int, zoom);
    QFETCH(int, note);
    // Walks the enumeration by number, so the values from doublecroche to ronde must stay
    // contiguous and each be a note value that can be drawn.
    for (int valeur = int(TypeDeNote::doublecroche); valeur <= int(TypeDeNote::ronde); ++valeur) {
        // Names stay off: such a range is taller than the surface with its names below it, and
        // the notes come first.
        const Banc b(TypeDeCle(cle), zoom, note, TypeDeNote(valeur), false);
        const auto [premiere, derniere] = RangeesEncrees(b.e.Surface());
        // The drawing moved down just enough to show the head's top row, two rows from the
        // edge, and no further than the clef below allows.
        QVERIFY2(premiere == 2, qPrintable(QStringLiteral("%1: %2").arg(valeur).arg(premiere)));
        // The lowest row must stay blank: on a surface 301 high, ink may go down to row 299 at
        // most.
        QVERIFY(derniere < b.e.Surface().height() - 1);
        // The staff moved with it: its bottom line is drawn where the geometry now says.
        QCOMPARE(b.e.Surface().pixel(b.e.geo.OrigineGauche, b.e.geo.PosiLigneDuBas), qRgb(0, 0, 0));
    }
}

void TestPlacement::uneEtendueQuiTientEstDessineeALaPlaceDuNiveau_data()
{
    QTest::addColumn<int>("cle");
    QTest::addColumn<int>("zoom");
    for (int zoom : {100, 150, 200}) {
        QTest::addRow("treble clef %d %%", zoom) << int(TypeDeCle::sol) << zoom;
        QTest::addRow("bass clef %d %%", zoom) << int(TypeDeCle::fa) << zoom;
    }
}

void TestPlacement::uneEtendueQuiTientEstDessineeALaPlaceDuNiveau()
{
    QFETCH(int, cle);
    QFETCH(int, zoom);
    // The default range, Do4 to Sol6, with every note value.
    Parametres p;
    p.MonTypeDeCle = TypeDeCle(cle);
    p.Zoom = quint16(zoom);
    p.MonTypeDeNotes = TypeDeNote::toutes;
    GenerateurScripte g;
    Exercice e(p, g);
    e.images.Creer();
    e.setTailleImage(1920, 301);
    e.Initialiser();
    // The level's geometry depends on the clef's width, so it is taken from the picture the
    // exercise itself uses.
    const qint16 largeurCle = qint16(e.images.ImageCle->width());
    const Geometrie niveau = GeometrieDuNiveau(zoom, TypeDeCle(cle), largeurCle);
    // The staff, the clef and the rests must all have the level's own values, meaning a shift of
    // zero.
    QCOMPARE(e.geo.PosiLigneDuBas, niveau.PosiLigneDuBas);
    QCOMPARE(e.geo.PosiCleFromLigneDuBas, niveau.PosiCleFromLigneDuBas);
    QCOMPARE(e.geo.PositionSilence, niveau.PositionSilence);
    // The treble clef's Do4 stays clear of the names' row at every level.
    if (TypeDeCle(cle) == TypeDeCle::sol)
        QCOMPARE(e.geo.PosiNomNoteY, niveau.PosiNomNoteY);
}

void TestPlacement::placementSurDesNombres_data()
{
    QTest::addColumn<int>("haut");
    QTest::addColumn<int>("bas");
    QTest::addColumn<int>("hauteur");
    QTest::addColumn<int>("decalage");
    QTest::addColumn<int>("noms");
    QTest::addColumn<bool>("surFond");
    // Level 100: bottom line 120, names at 150; names 20 high.
    QTest::newRow("fits: as the level says") << 60 << 140 << 301 << 0 << 150 << true;
    // The names go 4 rows under the ink: 160 + 4 = 164, ending at 184, well inside 301. In the row
    // before, 140 + 4 = 144 does not reach 150, so the level's row holds.
    QTest::newRow("ink reaches the names: they go below it")
            << 60 << 160 << 301 << 0 << 164 << true;
    // 290 + 4 + 20 = 314 exceeds 301, so the names cannot go below the ink.
    QTest::newRow("no room below: the row stays, without patch")
            << 60 << 290 << 301 << 0 << 150 << false;
    // The top of the ink must land on row 2, hence a shift of 2 + 40 = 42; the names follow, from
    // 150 to 192.
    QTest::newRow("ink above the surface: down by what it needs")
            << -40 << 140 << 301 << 42 << 192 << true;
    // Again 42 would be needed, but the ink's bottom can only go from 280 to 300, the last row.
    // The shift stops at 20 and the names' row becomes 170.
    QTest::newRow("down, but never beyond the bottom") << -40 << 280 << 301 << 20 << 170 << false;
    // The shift is 2 + 150 = 152 and would carry the names to 302, off the surface. The ink now
    // ends at 100 + 152 = 252, so they go to 256.
    QTest::newRow("moved so far that the names would leave: they rise to the ink")
            << -150 << 100 << 301 << 152 << 256 << true;
    // The ink already ends beyond the surface at 320, so there is nothing left to shift by.
    QTest::newRow("nothing fits: stays") << -40 << 320 << 301 << 0 << 150 << false;
    // A height of 0 stands for a surface without a size yet; neither the shift nor the names' row
    // is then adapted, although the ink would call for both.
    QTest::newRow("no surface yet: as the level says") << -40 << 160 << 0 << 0 << 150 << false;
}

void TestPlacement::placementSurDesNombres()
{
    QFETCH(int, haut);
    QFETCH(int, bas);
    QFETCH(int, hauteur);
    QFETCH(int, decalage);
    QFETCH(int, noms);
    QFETCH(bool, surFond);
    const Geometrie g = GeometrieDuNiveau(100, TypeDeCle::sol, 20);
    // The last argument is the height of the names; the 20 given to GeometrieDuNiveau is the
    // clef's width.
    const PlacementDeLEtendue p = PlacerEtendue(g, {haut, bas}, hauteur, 20);
    QCOMPARE(p.decalage, decalage);
    QCOMPARE(int(p.PosiNomNoteY), noms);
    QCOMPARE(p.nomsSurFond, surFond);
    // Staff, rests and clef have to move by the same amount or the drawing would come apart. With
    // a shift of 42, the bottom line goes from 120 to 162 and the middle line from 104 to 146.
    const Geometrie placee = GeometriePlacee(g, p);
    QCOMPARE(int(placee.PosiLigneDuBas), 120 + decalage);
    QCOMPARE(int(placee.PosiLigneDuMilieu), 104 + decalage);
    QCOMPARE(int(placee.PositionSilence), 94 + decalage);
    QCOMPARE(int(placee.PosiCleFromLigneDuBas), 78 + decalage);
}

QTEST_MAIN(TestPlacement)
#include "tst_placement.moc"
