/*
 * Pins down the layout figures of the three zoom levels and the pictures that go with them. The
 * first tests call GeometrieDuNiveau and OrdonneeDeNote as plain functions, with no image
 * involved. The last ones go through an Exercice, whose Initialiser or Redimensionner calls put
 * pictures of the level's size in the holders; the width of the clef picture then feeds back into
 * the geometry. The holders must have been created before their sizes are read.
 */
#include "engine/exercice.h"
#include "engine/geometrie.h"

#include "commun/factices.h"

#include <QtTest>

class TestGeometrie : public QObject
{
    Q_OBJECT

private slots:
    void valeursDesNiveaux_data();
    void valeursDesNiveaux();
    void niveauInconnuNeChangeRien();
    void positionsDesNotes_data();
    void positionsDesNotes();
    void imagesDuNiveauAppliquees_data();
    void imagesDuNiveauAppliquees();
    void changerDeNiveauRemplaceToutesLesImages();
};

// The clef changes just the last two figures, its own height and the number of the bottom line;
// the rest depends on the level alone. The middle line is two spacings above the bottom one: 120 -
// 2 × 8 = 104, 130 - 2 × 12 = 106, 150 - 2 × 16 = 118.
void TestGeometrie::valeursDesNiveaux_data()
{
    QTest::addColumn<int>("niveau");
    QTest::addColumn<int>("cle");
    // Espacement, PosiLigneDuBas, PosiLigneDuMilieu, PositionSilence, Separation, OrigineGauche,
    // LgPetitTrait, PosiNomNoteY, OffsetGauche, OffsetHaut, PosiCleFromLigneDuBas,
    // NumeroLigneDuBas
    QTest::addColumn<QList<int>>("valeurs");
    QTest::newRow("100 sol") << 100 << 0
                             << QList<int>{8, 120, 104, 94, 30, 90, 14, 150, -6, -28, 78, 30};
    QTest::newRow("100 fa") << 100 << 1
                            << QList<int>{8, 120, 104, 94, 30, 90, 14, 150, -6, -28, 89, 32};
    QTest::newRow("150 sol") << 150 << 0
                             << QList<int>{12, 130, 106, 91, 35, 45, 18, 160, -9, -42, 66, 30};
    QTest::newRow("150 fa") << 150 << 1
                            << QList<int>{12, 130, 106, 91, 35, 45, 18, 160, -9, -42, 84, 32};
    QTest::newRow("200 sol") << 200 << 0
                             << QList<int>{16, 150, 118, 98, 40, 45, 22, 180, -11, -56, 64, 30};
    QTest::newRow("200 fa") << 200 << 1
                            << QList<int>{16, 150, 118, 98, 40, 45, 22, 180, -11, -56, 89, 32};
}

void TestGeometrie::valeursDesNiveaux()
{
    QFETCH(int, niveau);
    QFETCH(int, cle);
    QFETCH(QList<int>, valeurs);
    // The clef width is an input, not a figure of the level: 33 must come back unchanged at every
    // level, which the last comparison checks.
    const Geometrie g = GeometrieDuNiveau(niveau, TypeDeCle(cle), 33);
    // Same order as the expected list. A failure reports an index, to be looked up in the column
    // names given with the data.
    const QList<int> obtenues{g.Espacement,
                              g.PosiLigneDuBas,
                              g.PosiLigneDuMilieu,
                              g.PositionSilence,
                              g.Separation,
                              g.OrigineGauche,
                              g.LgPetitTrait,
                              g.PosiNomNoteY,
                              g.OffsetGauche,
                              g.OffsetHaut,
                              g.PosiCleFromLigneDuBas,
                              g.NumeroLigneDuBas};
    QCOMPARE(obtenues, valeurs);
    QCOMPARE(g.LargeurCle, qint16(33));
}

void TestGeometrie::niveauInconnuNeChangeRien()
{
    const Geometrie avant = GeometrieDuNiveau(150, TypeDeCle::fa, 30);
    const Geometrie apres = GeometrieDuNiveau(120, TypeDeCle::sol, 20, avant);
    QCOMPARE(apres.Espacement, avant.Espacement);
    QCOMPARE(apres.NumeroLigneDuBas, avant.NumeroLigneDuBas);
    QCOMPARE(GeometrieDuNiveau(120, TypeDeCle::sol, 20).Espacement, qint16(0));
}

// Numbers count steps of the scale, seven to the octave, and each step is half a spacing. From the
// bottom line, number 30 at row 120, number 38 is eight steps up: 120 - 8 × 4 = 88. Rows grow
// downwards, so 28 gives 120 + 2 × 4 = 128.
void TestGeometrie::positionsDesNotes_data()
{
    QTest::addColumn<int>("numero");
    QTest::addColumn<int>("y");
    QTest::newRow("bottom line") << 30 << 120;
    QTest::newRow("one step above: half a spacing higher") << 31 << 116;
    QTest::newRow("one step below: half a spacing lower") << 29 << 124;
    QTest::newRow("middle line") << 34 << 104;
    QTest::newRow("top line") << 38 << 88;
    QTest::newRow("Do 4") << 28 << 128;
}

void TestGeometrie::positionsDesNotes()
{
    QFETCH(int, numero);
    QFETCH(int, y);
    QCOMPARE(OrdonneeDeNote(numero, GeometrieDuNiveau(100, TypeDeCle::sol, 20)), y);
}

// The sizes are written out because they are not exact multiples of one another: the sol clef is
// 55 high at level 100 but 109 at 200. The clefs also differ in shape, so both appear at 200,
// while the notes and rests there keep the same size.
void TestGeometrie::imagesDuNiveauAppliquees_data()
{
    QTest::addColumn<int>("niveau");
    QTest::addColumn<int>("cle");
    QTest::addColumn<QSize>("tailleCle");
    QTest::addColumn<QSize>("tailleNoireh");
    QTest::addColumn<QSize>("tailleQuartSoupir");
    QTest::newRow("100 sol") << 100 << 0 << QSize(20, 55) << QSize(12, 32) << QSize(10, 24);
    QTest::newRow("150 fa") << 150 << 1 << QSize(30, 33) << QSize(15, 48) << QSize(15, 37);
    QTest::newRow("200 fa") << 200 << 1 << QSize(40, 44) << QSize(20, 64) << QSize(20, 49);
    QTest::newRow("200 sol") << 200 << 0 << QSize(40, 109) << QSize(20, 64) << QSize(20, 49);
}

void TestGeometrie::imagesDuNiveauAppliquees()
{
    QFETCH(int, niveau);
    QFETCH(int, cle);
    QFETCH(QSize, tailleCle);
    QFETCH(QSize, tailleNoireh);
    QFETCH(QSize, tailleQuartSoupir);
    Parametres p;
    p.Zoom = quint16(niveau);
    p.MonTypeDeCle = TypeDeCle(cle);
    GenerateurScripte generateur;
    Exercice e(p, generateur);
    e.images.Creer();
    // Initialiser chooses the pictures from the zoom and the clef in the settings, so both are set
    // above.
    e.Initialiser();
    QCOMPARE(e.images.ImageCle->size(), tailleCle);
    QCOMPARE(e.images.ImageNoireh->size(), tailleNoireh);
    QCOMPARE(e.images.ImageQuartSoupir->size(), tailleQuartSoupir);
    // The staff and the note slots are laid out from this width. If it did not follow the picture,
    // the first note would be misplaced after a change of clef or zoom.
    QCOMPARE(int(e.geo.LargeurCle), tailleCle.width());
}

// Goes from 150 to 100 and back to 150. The sizes of a level must not depend on the level shown
// before, and no holder may be forgotten on the way.
void TestGeometrie::changerDeNiveauRemplaceToutesLesImages()
{
    Parametres p;
    GenerateurScripte generateur;
    Exercice e(p, generateur);
    e.images.Creer();
    // Reads the holders afresh at each call and returns sizes by value, so a list taken earlier
    // stays as it was when the pictures change. A new holder has to be added here to be covered.
    const auto tailles = [&e] {
        QList<QSize> t;
        // The loop takes the addresses of the holders, not of their pictures, hence the double
        // dereference. An empty holder would crash here, which is why Creer comes first.
        for (const auto *image : {&e.images.ImageCle,
                                  &e.images.ImageRonde,
                                  &e.images.ImageBlancheh,
                                  &e.images.ImageBlancheb,
                                  &e.images.ImageNoireh,
                                  &e.images.ImageNoireb,
                                  &e.images.ImageCrocheh,
                                  &e.images.ImageCrocheb,
                                  &e.images.ImageDblCrocheh,
                                  &e.images.ImageDblCrocheb,
                                  &e.images.ImagePause,
                                  &e.images.ImageDemiPause,
                                  &e.images.ImageSoupir,
                                  &e.images.ImageDemiSoupir,
                                  &e.images.ImageQuartSoupir})
            t << (*image)->size();
        return t;
    };
    e.Redimensionner150();
    const QList<QSize> a150 = tailles();
    e.Redimensionner100();
    const QList<QSize> a100 = tailles();
    e.Redimensionner150();
    QCOMPARE(tailles(), a150);
    // Every holder changes size from one level to the other: none kept a stale picture.
    for (int i = 0; i < a150.size(); ++i)
        QVERIFY2(a150[i] != a100[i], qPrintable(QString::number(i)));
}

QTEST_MAIN(TestGeometrie)
#include "tst_geometrie.moc"
