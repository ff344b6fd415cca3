/*
 * Draws notes, rests, ledger lines, note names and whole bars on a small white surface and reads
 * the pixels back. Real pictures are replaced by solid squares of known colours, so one pixel
 * tells both which picture was chosen and where it landed. Before every data row, init rebuilds
 * the geometry, the pictures and the surface; a test may therefore alter them freely. Drawing goes
 * through Dessiner, which lends a DessinGlyphes to the test's lambda and finishes painting before
 * the pixels are examined.
 */
#include "commun/factices.h"
#include "engine/geometrie.h"
#include "engine/glyphes.h"
#include "engine/images.h"

#include <QtTest>

namespace {

// Each holder gets a solid 3 × 3 picture of its own colour, so a test sees which picture was
// drawn and where its top-left corner landed.
struct Couleurs
{
    // The colours must stay distinct from one another, and from the white surface, the black lines
    // and the grey patch behind note names. Otherwise a wrong picture could pass for the right
    // one.
    QColor noireh{200, 0, 0}, noireb{0, 200, 0}, crocheh{0, 0, 200}, crocheb{200, 200, 0};
    QColor dblh{200, 0, 200}, dblb{0, 200, 200}, blancheh{100, 0, 0}, blancheb{0, 100, 0};
    QColor ronde{0, 0, 100}, silence{90, 90, 0};
};

const Couleurs couleurs;

} // namespace

class TestGlyphes : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void notes_data();
    void notes();
    void traitsSupplementaires_data();
    void traitsSupplementaires();
    void silencesAGaucheDeLEmplacement_data();
    void silencesAGaucheDeLEmplacement();
    void nomDeLaNote();
    void sansNomQuandLesNomsSontCaches();
    void porteVideNeDessineRien();
    void chaqueSorteDEntreeDansUneMesure_data();
    void chaqueSorteDEntreeDansUneMesure();
    void mesureEnEmplacementsEtBarre();

private:
    // The lambda receives a drawer that is valid for the duration of the call. Names are drawn
    // unless noms is false.
    void Dessiner(const std::function<void(DessinGlyphes &)> &dessin, bool noms = true);

    Geometrie m_geo;
    ImagesGlyphes m_images;
    QImage m_surface;
};

// Qt Test calls this before each row of each test. The holders must be created first, since the
// assignments below write into existing pictures. The geometry is that of level 100 with the sol
// clef: bottom line at 120, spacing 8.
void TestGlyphes::init()
{
    m_geo = GeometrieDuNiveau(100, TypeDeCle::sol, 20);
    m_images.Creer();
    *m_images.ImageNoireh = ImageUnie(3, 3, couleurs.noireh);
    *m_images.ImageNoireb = ImageUnie(3, 3, couleurs.noireb);
    *m_images.ImageCrocheh = ImageUnie(3, 3, couleurs.crocheh);
    *m_images.ImageCrocheb = ImageUnie(3, 3, couleurs.crocheb);
    *m_images.ImageDblCrocheh = ImageUnie(3, 3, couleurs.dblh);
    *m_images.ImageDblCrocheb = ImageUnie(3, 3, couleurs.dblb);
    *m_images.ImageBlancheh = ImageUnie(3, 3, couleurs.blancheh);
    *m_images.ImageBlancheb = ImageUnie(3, 3, couleurs.blancheb);
    *m_images.ImageRonde = ImageUnie(3, 3, couleurs.ronde);
    // One colour serves the five rests, which is enough to check a position;
    // chaqueSorteDEntreeDansUneMesure gives them separate colours to tell them apart.
    for (auto *s : {&m_images.ImagePause,
                    &m_images.ImageDemiPause,
                    &m_images.ImageSoupir,
                    &m_images.ImageDemiSoupir,
                    &m_images.ImageQuartSoupir})
        **s = ImageUnie(3, 3, couleurs.silence);
    m_surface = QImage(400, 200, QImage::Format_RGB32);
    // A new QImage holds undefined pixels, and the tests rely on untouched ones being white.
    m_surface.fill(Qt::white);
}

void TestGlyphes::Dessiner(const std::function<void(DessinGlyphes &)> &dessin, bool noms)
{
    // The painter ends with this function, so the surface can be read, copied or replaced as soon
    // as the call returns.
    QPainter p(&m_surface);
    DessinGlyphes glyphes(p, m_geo, m_images, noms, QColor(220, 221, 222));
    dessin(glyphes);
}

// The corner is the note's point moved by the level's offsets, -6 and -28. Number 28 lies at row
// 128, so a quarter at x 200 starts at (194, 100). Eighths and sixteenths sit two pixels lower, at
// 102. The stem points up as far as the middle line, number 34, and down from 35 on, where the
// other picture is used. Whole notes have one picture for both sides.
void TestGlyphes::notes_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("numero");
    QTest::addColumn<QPoint>("coin");
    QTest::addColumn<QColor>("couleur");
    const auto note = [](int type) {
        return type;
    };
    QTest::newRow("quarter Do 4 below the staff, stem up")
            << note(3) << 28 << QPoint(194, 100) << couleurs.noireh;
    QTest::newRow("quarter Si 4 on the middle line, stem up")
            << note(3) << 34 << QPoint(194, 76) << couleurs.noireh;
    QTest::newRow("quarter Do 5 above the middle line, stem down")
            << note(3) << 35 << QPoint(194, 72) << couleurs.noireb;
    QTest::newRow("eighth Do 4 two pixels lower")
            << note(2) << 28 << QPoint(194, 102) << couleurs.crocheh;
    QTest::newRow("eighth Do 5 stem down") << note(2) << 35 << QPoint(194, 74) << couleurs.crocheb;
    QTest::newRow("sixteenth Si 4 stem up") << note(1) << 34 << QPoint(194, 78) << couleurs.dblh;
    QTest::newRow("sixteenth Do 5 stem down") << note(1) << 35 << QPoint(194, 74) << couleurs.dblb;
    QTest::newRow("half Mi 4 stem up") << note(4) << 30 << QPoint(194, 92) << couleurs.blancheh;
    QTest::newRow("half Do 5 stem down") << note(4) << 35 << QPoint(194, 72) << couleurs.blancheb;
    QTest::newRow("whole above the middle line")
            << note(5) << 40 << QPoint(194, 52) << couleurs.ronde;
    QTest::newRow("whole below it") << note(5) << 28 << QPoint(194, 100) << couleurs.ronde;
}

void TestGlyphes::notes()
{
    QFETCH(int, type);
    QFETCH(int, numero);
    QFETCH(QPoint, coin);
    QFETCH(QColor, couleur);
    const auto y = qint16(OrdonneeDeNote(numero, m_geo));
    Dessiner([&](DessinGlyphes &g) {
        switch (TypeDeNote(type)) {
        case TypeDeNote::doublecroche:
            g.AfficherDoubleCroche(200, y);
            break;
        case TypeDeNote::croche:
            g.AfficherCroche(200, y);
            break;
        case TypeDeNote::noire:
            g.AfficherNoire(200, y);
            break;
        case TypeDeNote::blanche:
            g.AfficherBlanche(200, y);
            break;
        default:
            g.AfficherRonde(200, y);
            break;
        }
    });
    // Two opposite corners of the 3 × 3 square are coloured, and the pixels just left of it and
    // above it are white. Together they fix its position exactly, where a single pixel would
    // accept a shift.
    QCOMPARE(m_surface.pixelColor(coin), couleur);
    QCOMPARE(m_surface.pixelColor(coin + QPoint(2, 2)), couleur);
    QCOMPARE(m_surface.pixelColor(coin - QPoint(1, 0)), QColor(Qt::white));
    QCOMPARE(m_surface.pixelColor(coin - QPoint(0, 1)), QColor(Qt::white));
}

// A ledger line stands one full spacing outside the staff, at 128 below or 80 above, and then
// every 8 pixels. Number 29 at row 124 touches the staff and needs none. Number 27 at row 132
// hangs under the line at 128 and gets no other. In the fa clef the bottom line is 32, so 28 lies
// at 120 + 4 × 4 = 136 and needs both 128 and 136.
void TestGlyphes::traitsSupplementaires_data()
{
    QTest::addColumn<int>("cle");
    QTest::addColumn<int>("numero");
    QTest::addColumn<QList<int>>("rangees");
    const int sol = int(TypeDeCle::sol);
    QTest::newRow("Do 4: one below") << sol << 28 << QList<int>{128};
    QTest::newRow("Si 3: one, above the head") << sol << 27 << QList<int>{128};
    QTest::newRow("Ré 4: none") << sol << 29 << QList<int>{};
    QTest::newRow("Si 4 in the staff: none") << sol << 34 << QList<int>{};
    QTest::newRow("Sol 5 just above the top line: none") << sol << 39 << QList<int>{};
    QTest::newRow("La 5: one above") << sol << 40 << QList<int>{80};
    QTest::newRow("Si 5: one above") << sol << 41 << QList<int>{80};
    QTest::newRow("Do 6: two above") << sol << 42 << QList<int>{80, 72};
    QTest::newRow("fa clef, Do 4: two below") << int(TypeDeCle::fa) << 28 << QList<int>{128, 136};
}

void TestGlyphes::traitsSupplementaires()
{
    QFETCH(int, cle);
    QFETCH(int, numero);
    QFETCH(QList<int>, rangees);
    // Overrides the geometry from init, as the number of the bottom line depends on the clef.
    m_geo = GeometrieDuNiveau(100, TypeDeCle(cle), 20);
    // Names are off: black text under the staff could otherwise be counted as a line in column
    // 200.
    Dessiner([&](DessinGlyphes &g) { g.AfficherTraits(200, qint16(numero)); }, false);

    // Ledger lines run from x 193 to 207 (14 pixels centred on the note), one pixel high.
    QList<int> trouvees;
    for (int y = 0; y < m_surface.height(); ++y) {
        if (m_surface.pixelColor(200, y) == QColor(Qt::black))
            trouvees << y;
    }
    std::sort(rangees.begin(), rangees.end());
    QCOMPARE(trouvees, rangees);
    for (int y : rangees) {
        QCOMPARE(m_surface.pixelColor(193, y), QColor(Qt::black));
        QCOMPARE(m_surface.pixelColor(207, y), QColor(Qt::black));
        QCOMPARE(m_surface.pixelColor(192, y), QColor(Qt::white));
        QCOMPARE(m_surface.pixelColor(208, y), QColor(Qt::white));
    }
}

// The row number is cast straight to TTypeSilence, so the values 0 to 4 must remain the five
// rests.
void TestGlyphes::silencesAGaucheDeLEmplacement_data()
{
    QTest::addColumn<int>("sorte");
    for (int s = 0; s <= 4; ++s)
        QTest::newRow(qPrintable(QString::number(s))) << s;
}

// A rest hangs 5 pixels left of its slot at the fixed row PositionSilence, 94 at this level. It
// uses neither the offsets of the notes nor a pitch.
void TestGlyphes::silencesAGaucheDeLEmplacement()
{
    QFETCH(int, sorte);
    Dessiner([&](DessinGlyphes &g) { g.AfficherSilence(200, TTypeSilence(sorte)); });
    QCOMPARE(m_surface.pixelColor(195, 94), couleurs.silence);
    QCOMPARE(m_surface.pixelColor(194, 94), QColor(Qt::white));
    QCOMPARE(m_surface.pixelColor(195, 93), QColor(Qt::white));
}

// The patch begins half a ledger line left of the note, 200 - 7 = 193, at row PosiNomNoteY, 150.
void TestGlyphes::nomDeLaNote()
{
    Dessiner([&](DessinGlyphes &g) { g.AfficherTraits(200, 28); });
    // "Do" on its background patch, whose top-left corner is (193, 150).
    QCOMPARE(m_surface.pixelColor(193, 150), QColor(220, 221, 222));
    QCOMPARE(m_surface.pixelColor(192, 150), QColor(Qt::white));
    QCOMPARE(m_surface.pixelColor(193, 149), QColor(Qt::white));
    // The shape of the letters depends on the fonts of the machine, so dark pixels are counted
    // instead of being compared. The patch has a grey level near 221, far above the threshold of
    // 100, and the ledger line at row 128 is outside the area.
    int encre = 0;
    for (int y = 150; y < 175; ++y) {
        for (int x = 193; x < 225; ++x)
            encre += qGray(m_surface.pixel(x, y)) < 100;
    }
    QVERIFY2(encre > 20, "the note name leaves ink under the staff");
}

// The ledger line of number 28 is still drawn at row 128, so the search for stray ink starts below
// it, at row 140, and covers the full width.
void TestGlyphes::sansNomQuandLesNomsSontCaches()
{
    Dessiner([&](DessinGlyphes &g) { g.AfficherTraits(200, 28); }, false);
    for (int y = 140; y < m_surface.height(); ++y) {
        for (int x = 0; x < m_surface.width(); ++x)
            QCOMPARE(m_surface.pixelColor(x, y), QColor(Qt::white));
    }
}

// Once Liberer has emptied the holders, drawing a note or a rest must be harmless and leave every
// pixel as it was.
void TestGlyphes::porteVideNeDessineRien()
{
    m_images.Liberer();
    const QImage avant = m_surface.copy();
    Dessiner([&](DessinGlyphes &g) {
        g.AfficherNoire(200, 100);
        g.AfficherSilence(200, TTypeSilence::pause);
    });
    QCOMPARE(m_surface, avant);
}

// The slot comes 25 pixels after the start of the bar, 175 + 25 = 200, so the corners are the same
// as when a note or a rest is drawn alone.
void TestGlyphes::chaqueSorteDEntreeDansUneMesure_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QPoint>("coin");
    QTest::addColumn<QColor>("couleur");
    QTest::addColumn<bool>("traits");
    // Do 4, whose ledger line is row 128; a bar starting at 175 puts its first slot at 200.
    QTest::newRow("sixteenth") << int(TypeDeNote::doublecroche) << QPoint(194, 102) << couleurs.dblh
                               << true;
    QTest::newRow("eighth") << int(TypeDeNote::croche) << QPoint(194, 102) << couleurs.crocheh
                            << true;
    QTest::newRow("quarter") << int(TypeDeNote::noire) << QPoint(194, 100) << couleurs.noireh
                             << true;
    QTest::newRow("half") << int(TypeDeNote::blanche) << QPoint(194, 100) << couleurs.blancheh
                          << true;
    QTest::newRow("whole") << int(TypeDeNote::ronde) << QPoint(194, 100) << couleurs.ronde << true;
    // Each rest gets a colour of its own here, so that a rest drawn as another shows.
    QTest::newRow("whole rest") << int(TypeDeNote::silpause) << QPoint(195, 94)
                                << QColor(10, 20, 30) << false;
    QTest::newRow("half rest") << int(TypeDeNote::sildemipause) << QPoint(195, 94)
                               << QColor(40, 50, 60) << false;
    QTest::newRow("quarter rest") << int(TypeDeNote::silsoupir) << QPoint(195, 94)
                                  << QColor(70, 80, 90) << false;
    QTest::newRow("eighth rest") << int(TypeDeNote::sildemisoupir) << QPoint(195, 94)
                                 << QColor(100, 110, 120) << false;
    QTest::newRow("sixteenth rest")
            << int(TypeDeNote::silquartsoupir) << QPoint(195, 94) << QColor(130, 140, 150) << false;
}

void TestGlyphes::chaqueSorteDEntreeDansUneMesure()
{
    QFETCH(int, type);
    QFETCH(QPoint, coin);
    QFETCH(QColor, couleur);
    QFETCH(bool, traits);
    *m_images.ImagePause = ImageUnie(3, 3, QColor(10, 20, 30));
    *m_images.ImageDemiPause = ImageUnie(3, 3, QColor(40, 50, 60));
    *m_images.ImageSoupir = ImageUnie(3, 3, QColor(70, 80, 90));
    *m_images.ImageDemiSoupir = ImageUnie(3, 3, QColor(100, 110, 120));
    *m_images.ImageQuartSoupir = ImageUnie(3, 3, QColor(130, 140, 150));
    // A single entry, number 28. The rests carry it as well, which shows that the number is
    // ignored for them when ledger lines are drawn.
    const std::array<qint16, 1> notes{28};
    const std::array<TypeDeNote, 1> types{TypeDeNote(type)};
    MesureDessinee mesure;
    // The lambda returns nothing, so the description of the bar is brought out through the
    // captured variable.
    Dessiner([&](DessinGlyphes &g) { mesure = g.AfficherMesure(175, notes, types); }, false);

    // The count comes first, since entrees[0] is meaningful only if an entry was drawn, and the
    // picture pointer is tested before it is read. What the description reports must then match
    // what is found on the surface.
    QCOMPARE(mesure.nb, 1);
    QCOMPARE(mesure.entrees[0].dessine.coin, coin);
    QVERIFY(mesure.entrees[0].dessine.image);
    QCOMPARE(mesure.entrees[0].dessine.image->pixelColor(0, 0), couleur);
    QCOMPARE(m_surface.pixelColor(coin), couleur);
    QCOMPARE(m_surface.pixelColor(coin - QPoint(1, 1)), QColor(Qt::white));
    // Ledger lines go with notes only: a rest has no pitch, whatever number it carries.
    QCOMPARE(m_surface.pixelColor(200, 128), traits ? QColor(Qt::black) : QColor(Qt::white));
}

// The 17 entries start at x 100. Sixteen are kept, at 125, 150 and so on up to 500, and the bar
// line follows one slot later at 525. The returned width is therefore 17 × 25 = 425, whatever was
// left out.
void TestGlyphes::mesureEnEmplacementsEtBarre()
{
    // 25 pixels from slot to slot at this level. One more entry than a bar holds: the last is
    // left out.
    std::array<qint16, MemoireAffichage::NbEntreesParMesure + 1> notes{};
    std::array<TypeDeNote, MemoireAffichage::NbEntreesParMesure + 1> types{};
    notes.fill(34);
    types.fill(TypeDeNote::noire);
    // A rest among the notes takes a slot of the same width and is recorded with the row of its
    // number, although it is drawn at the rests' own row.
    types[1] = TypeDeNote::silsoupir;
    MesureDessinee mesure;
    // The surface from init is 400 wide and would cut the bar before its end at 525.
    m_surface = QImage(600, 200, QImage::Format_RGB32);
    m_surface.fill(Qt::white);
    Dessiner([&](DessinGlyphes &g) { mesure = g.AfficherMesure(100, notes, types); }, false);

    QCOMPARE(mesure.nb, MemoireAffichage::NbEntreesParMesure);
    QCOMPARE(mesure.largeur, (MemoireAffichage::NbEntreesParMesure + 1) * 25);
    for (int i = 0; i < mesure.nb; ++i) {
        QCOMPARE(int(mesure.entrees[size_t(i)].x), 100 + (i + 1) * 25);
        QCOMPARE(int(mesure.entrees[size_t(i)].y), OrdonneeDeNote(34, m_geo));
    }
    QCOMPARE(m_surface.pixelColor(mesure.entrees[1].dessine.coin), couleurs.silence);
    // The bar line after the last slot spans the staff, from its bottom line to its top one.
    const int x = 100 + mesure.largeur;
    QCOMPARE(m_surface.pixelColor(x, m_geo.PosiLigneDuBas), QColor(Qt::black));
    QCOMPARE(m_surface.pixelColor(x, m_geo.PosiLigneDuBas - 4 * m_geo.Espacement),
             QColor(Qt::black));
    QCOMPARE(m_surface.pixelColor(x + 1, m_geo.PosiLigneDuBas), QColor(Qt::white));
    // Where the entry left out would have had its picture.
    const QPoint coinDuDernier = mesure.entrees[0].dessine.coin + QPoint(16 * 25, 0);
    QCOMPARE(m_surface.pixelColor(mesure.entrees[15].dessine.coin), couleurs.noireh);
    QCOMPARE(m_surface.pixelColor(coinDuDernier), QColor(Qt::white));
}

QTEST_MAIN(TestGlyphes)
#include "tst_glyphes.moc"
