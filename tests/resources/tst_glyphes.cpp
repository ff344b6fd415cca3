/*
 * Checks the pictures compiled into the program, first for presence, size and colour, then by
 * measuring where their ink lies. Tables of zoom levels and glyph models drive the _data slots,
 * which lay out the rows; each test slot then loads one picture from the resources and compares
 * its pixel rows with the staff geometry worked out from the line spacing. The measuring helpers
 * look at alpha alone, and row 0 is the top, so a smaller row is higher on the staff. A failing
 * check returns from its slot at once, so null and emptiness checks stand before the code that
 * relies on them.
 */
#include <QImage>
#include <QtTest>

#include <cmath>
#include <vector>

// The pictures compiled into the program: present under their names, at the sizes the layout
// expects, and engraved so that they land on the staff where the layout puts them.

namespace {

// Haut puts the head left of the stem, which must reach the top row; Bas puts it to the right,
// with the stem reaching the bottom row. Aucune also marks rests and clefs, which are not measured
// for stems.
enum class Hampe { Aucune, Haut, Bas };

// One zoom level, in picture pixels. Each higher staff line lies one spacing less than the one
// below it: at zoom 100 the G clef's lines are rows 42, 34, 26, 18 and 10.
struct Niveau
{
    int zoom;
    int espacement;
    int ligneDuBasSol; // row of the bottom staff line inside the G-clef picture
    int ligneDuBasFa;  // the same inside the F-clef picture
};

// The position here is also the index into Glyphe::tailles, so the order of both must agree, and a
// fourth level would need a fourth size in each glyph.
const Niveau niveaux[] = {{100, 8, 42, 31}, {150, 12, 64, 46}, {200, 16, 86, 61}};

struct Glyphe
{
    // %1 takes the zoom: NOIRE_%1H at 150 becomes NOIRE_150H.
    const char *modele;
    Hampe hampe;
    // Moves the expected head centre up by 2 rows.
    bool crochets;
    // Expected width and height, in the order of niveaux.
    QSize tailles[3];
};

// These go through both the presence test and the head and stem measurements.
const Glyphe notes[] = {
        {"NOIRE_%1H", Hampe::Haut, false, {{12, 32}, {15, 48}, {20, 64}}},
        {"NOIRE_%1B", Hampe::Bas, false, {{12, 56}, {17, 85}, {22, 113}}},
        {"BLANCHE_%1H", Hampe::Haut, false, {{13, 32}, {18, 48}, {23, 64}}},
        {"BLANCHE_%1B", Hampe::Bas, false, {{11, 56}, {17, 83}, {22, 112}}},
        {"CROCHE_%1H", Hampe::Haut, true, {{18, 31}, {25, 47}, {32, 62}}},
        {"CROCHE_%1B", Hampe::Bas, true, {{12, 53}, {16, 81}, {22, 117}}},
        {"DBLCROCHE_%1H", Hampe::Haut, true, {{15, 30}, {23, 46}, {30, 63}}},
        {"DBLCROCHE_%1B", Hampe::Bas, true, {{12, 57}, {18, 85}, {21, 116}}},
        {"RONDE_%1", Hampe::Aucune, false, {{13, 32}, {20, 48}, {26, 64}}},
};

// Only presence, size and colour are tested from this table; the rest and clef tests name their
// models themselves.
const Glyphe autres[] = {
        {"PAUSE_%1", Hampe::Aucune, false, {{12, 15}, {18, 23}, {24, 30}}},
        {"DEMIPAUSE_%1", Hampe::Aucune, false, {{12, 10}, {18, 15}, {24, 20}}},
        {"SOUPIR_%1", Hampe::Aucune, false, {{8, 20}, {12, 30}, {16, 40}}},
        {"DEMISOUPIR_%1", Hampe::Aucune, false, {{7, 17}, {10, 25}, {14, 34}}},
        {"QUARTSOUPIR_%1", Hampe::Aucune, false, {{10, 24}, {15, 37}, {20, 49}}},
        {"40PX-GCLEF_%1", Hampe::Aucune, false, {{20, 55}, {30, 83}, {40, 109}}},
        {"40PX-FCLEF_%1", Hampe::Aucune, false, {{20, 22}, {30, 33}, {40, 44}}},
};

// Pixels at least this opaque count as ink when shapes are measured.
constexpr int Encre = 128;

QString nomAuNiveau(const char *modele, const Niveau &n)
{
    return QString::fromLatin1(modele).arg(n.zoom);
}

// A missing resource gives a null image, which the conversion leaves null, so callers test
// isNull() before they measure.
QImage glyphe(const QString &nom)
{
    return QImage(QStringLiteral(":/glyphes/") + nom).convertToFormat(QImage::Format_ARGB32);
}

int alpha(const QImage &image, int x, int y)
{
    return qAlpha(image.pixel(x, y));
}

// Longest vertical run of ink in a column: a stem's is far longer than any head's.
int plusLongTrait(const QImage &image, int x)
{
    int meilleur = 0;
    int courant = 0;
    for (int y = 0; y < image.height(); ++y) {
        // A pixel below the threshold ends the run, so 5 inked pixels, a gap and 3 more give 5.
        courant = alpha(image, x, y) >= Encre ? courant + 1 : 0;
        meilleur = std::max(meilleur, courant);
    }
    return meilleur;
}

// First and last inked rows, both inclusive, so the thickness is derniere - premiere + 1. Both
// stay -1 when there is no ink.
struct Lignes
{
    int premiere = -1;
    int derniere = -1;
};

Lignes lignesEncrees(const QImage &image)
{
    Lignes l;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // Even the faintest antialiased pixel counts here, unlike the tests against Encre, so
            // the rows returned are the full extent of the drawing.
            if (alpha(image, x, y) > 0) {
                if (l.premiere < 0)
                    l.premiere = y;
                l.derniere = y;
                // One inked pixel settles the row; the break leaves only the inner loop.
                break;
            }
        }
    }
    return l;
}

} // namespace

// Qt Test runs a slot once for each row its _data partner adds, pairing them by name, so both must
// be renamed together.
class TestRessources : public QObject
{
    Q_OBJECT

private slots:
    void imagesPresentesALeurTaille_data();
    void imagesPresentesALeurTaille();
    void notesPoseesSurLeurLigne_data();
    void notesPoseesSurLeurLigne();
    void pausesAccrocheesALaLigneDuMilieu_data();
    void pausesAccrocheesALaLigneDuMilieu();
    void silencesBrefsAuMilieuDeLaPortee_data();
    void silencesBrefsAuMilieuDeLaPortee();
    void cleDeSolEnrouleeSurLaDeuxiemeLigne_data();
    void cleDeSolEnrouleeSurLaDeuxiemeLigne();
    void pointsDeLaCleDeFaAutourDeLaQuatriemeLigne_data();
    void pointsDeLaCleDeFaAutourDeLaQuatriemeLigne();
};

void TestRessources::imagesPresentesALeurTaille_data()
{
    // The order of the columns must match the order of the << values in each row, and the names
    // and types must match the QFETCH lines of the test.
    QTest::addColumn<QString>("chemin");
    QTest::addColumn<QSize>("taille");
    QTest::addColumn<bool>("motif");

    // Generic because the two tables differ in length: passed by reference, each keeps its array
    // type and can be iterated.
    auto ajouter = [](const auto &table) {
        for (size_t i = 0; i < std::size(niveaux); ++i) {
            for (const Glyphe &g : table) {
                const QString chemin
                        = QStringLiteral(":/glyphes/") + nomAuNiveau(g.modele, niveaux[i]);
                QTest::newRow(qPrintable(chemin)) << chemin << g.tailles[i] << false;
            }
        }
    };
    ajouter(notes);
    ajouter(autres);
    // The last column, motif, allows colours other than black and asks for a red area instead.
    QTest::newRow(":/images/apropos") << ":/images/apropos" << QSize(100, 100) << true;
    QTest::newRow(":/images/icone") << ":/images/icone" << QSize(72, 72) << true;
}

void TestRessources::imagesPresentesALeurTaille()
{
    QFETCH(QString, chemin);
    QFETCH(QSize, taille);
    QFETCH(bool, motif);

    // The picture is kept as loaded for the alpha check below: converting to ARGB32 first would
    // give any picture an alpha channel.
    const QImage brute(chemin);
    QVERIFY2(!brute.isNull(), qPrintable(chemin + " manque dans les ressources"));
    QCOMPARE(brute.size(), taille);
    QVERIFY(brute.hasAlphaChannel());

    const QImage image = brute.convertToFormat(QImage::Format_ARGB32);
    int transparents = 0;
    int opaques = 0;
    int rouges = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            // The colour of a fully transparent pixel is not seen, so it is left out of the colour
            // checks.
            if (qAlpha(p) == 0) {
                ++transparents;
                continue;
            }
            if (qAlpha(p) == 255)
                ++opaques;
            // Clearly red pixels are counted for the two larger images; in a glyph, other ink must
            // have red, green and blue all at 0, however faint its alpha.
            if (qRed(p) > 180 && qGreen(p) < 80 && qBlue(p) < 80)
                ++rouges;
            else if (!motif && (qRed(p) || qGreen(p) || qBlue(p)))
                QFAIL(qPrintable(QStringLiteral("encre non noire en (%1, %2)").arg(x).arg(y)));
        }
    }
    // A clear background around solid ink, not a haze: at least a third of the picture is
    // untouched and some ink is fully opaque.
    QCOMPARE(alpha(image, 0, 0), 0);
    // Multiplied out to avoid a rounded division: a 12 by 32 glyph has 384 pixels and needs at
    // least 128 transparent ones.
    QVERIFY2(transparents * 3 >= image.width() * image.height(), qPrintable(chemin));
    QVERIFY(opaques > 0);
    if (motif) {
        QCOMPARE(alpha(image, image.width() - 1, image.height() - 1), 0);
        // More than a twentieth of the area must be red: over 500 pixels in the 100 by 100 image,
        // over 259 in the 72 by 72 one.
        QVERIFY2(rouges > image.width() * image.height() / 20,
                 "pas de point d'interrogation rouge");
    }
}

void TestRessources::notesPoseesSurLeurLigne_data()
{
    QTest::addColumn<QString>("nom");
    QTest::addColumn<int>("espacement");
    QTest::addColumn<int>("hampe");
    QTest::addColumn<int>("ligne");

    // The head centre is expected 3.5 spacings below the top of the picture: rows 28, 42 and 56
    // for the three levels, and 26, 40 and 54 for glyphs with crochets.
    for (const Niveau &n : niveaux) {
        for (const Glyphe &g : notes) {
            // The program draws eighths and sixteenths 2 pixels lower than the other notes.
            const int ligne = n.espacement * 7 / 2 - (g.crochets ? 2 : 0);
            const QString nom = nomAuNiveau(g.modele, n);
            // The stem direction travels as an int and is cast back to Hampe in the test.
            QTest::newRow(qPrintable(nom)) << nom << n.espacement << int(g.hampe) << ligne;
        }
    }
}

void TestRessources::notesPoseesSurLeurLigne()
{
    QFETCH(QString, nom);
    QFETCH(int, espacement);
    QFETCH(int, hampe);
    QFETCH(int, ligne);

    const QImage image = glyphe(nom);
    QVERIFY(!image.isNull());
    const int e = espacement;

    // Stem columns: the longest vertical run of ink, and its neighbours as long.
    int traitMax = 0;
    for (int x = 0; x < image.width(); ++x)
        traitMax = std::max(traitMax, plusLongTrait(image, x));
    // Starts as an empty range, left end past the picture and right end at -1, so hampeDroite
    // still at -1 means that no stem was found.
    int hampeGauche = image.width();
    int hampeDroite = -1;
    // A run shorter than two spacings, 16 pixels at zoom 100, is taken for a head and not a stem,
    // which is how the whole note ends up with none.
    for (int x = 0; x < image.width() && traitMax >= 2 * e; ++x) {
        // Columns within 90% of the longest run belong to the stem: with a longest run of 30,
        // those of 27 or more. Antialiasing can leave neighbouring columns slightly shorter.
        if (plusLongTrait(image, x) * 10 >= traitMax * 9) {
            hampeGauche = std::min(hampeGauche, x);
            hampeDroite = x;
        }
    }
    if (Hampe(hampe) == Hampe::Aucune)
        QCOMPARE(hampeDroite, -1);
    else
        QVERIFY2(hampeDroite >= 0, "pas de hampe");

    // The head: the first shape met from the top on its side of the stem (the flags hang on
    // the other side, or below the head, apart from it). Diagonal steps keep a thin half-note
    // ring in one piece.
    int debut = 0;
    // The columns from debut to fin leave the stem out, so the fill below cannot run along it and
    // pull the centre of the head up or down. Without a stem the whole width is searched.
    int fin = image.width() - 1;
    if (Hampe(hampe) == Hampe::Haut)
        fin = hampeGauche - 1;
    else if (Hampe(hampe) == Hampe::Bas)
        debut = hampeDroite + 1;
    std::vector<QPoint> pile;
    // Takes a single starting pixel, the topmost one and the leftmost in its row; both loops stop
    // once the stack holds it.
    for (int y = 0; y < image.height() && pile.empty(); ++y)
        for (int x = debut; x <= fin && pile.empty(); ++x)
            if (alpha(image, x, y) >= Encre)
                pile.push_back({x, y});
    QVERIFY2(!pile.empty(), "pas de tête");
    // One flag per pixel, stored row by row.
    std::vector<char> vu(size_t(image.width() * image.height()), 0);
    double masse = 0;
    double sommeY = 0;
    double sommeX = 0;
    while (!pile.empty()) {
        const QPoint p = pile.back();
        pile.pop_back();
        // Neighbours are pushed unchecked, so the bounds are tested here, before the position is
        // used as an index.
        if (p.x() < debut || p.x() > fin || p.y() < 0 || p.y() >= image.height())
            continue;
        char &dejaVu = vu[size_t(p.y() * image.width() + p.x())];
        const int a = alpha(image, p.x(), p.y());
        // A pixel can be pushed several times; the flag makes it count once and makes the fill
        // end.
        if (dejaVu || a < Encre)
            continue;
        dejaVu = 1;
        // Weighting by alpha lets antialiased edges place the centre between two rows: equal ink
        // in rows 27 and 28 gives 27.5.
        masse += a;
        sommeY += a * double(p.y());
        sommeX += a * double(p.x());
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                pile.push_back(p + QPoint(dx, dy));
    }
    // Rules out a stray speck: at zoom 100 the shape must weigh more than 8 fully opaque pixels.
    // It also keeps the division below away from zero.
    QVERIFY2(masse > 255.0 * e, "pas de tête");
    const double centreY = sommeY / masse;
    // Half a pixel of tolerance, so a head expected on row 28 may be centred from 27.5 to 28.5.
    QVERIFY2(std::abs(centreY - ligne) <= 0.5,
             qPrintable(QStringLiteral("tête centrée sur %1 et non %2").arg(centreY).arg(ligne)));

    switch (Hampe(hampe)) {
    case Hampe::Haut:
        QVERIFY(sommeX / masse < hampeGauche);
        // Row 0 is tested for any ink rather than for Encre, so an antialiased stem end is enough.
        QVERIFY2(alpha(image, hampeDroite, 0) > 0, "la hampe n'atteint pas le haut");
        break;
    case Hampe::Bas:
        QVERIFY(sommeX / masse > hampeDroite);
        QVERIFY2(alpha(image, hampeGauche, image.height() - 1) > 0,
                 "la hampe n'atteint pas le bas");
        break;
    case Hampe::Aucune:
        break;
    }

    // Everything above the head is clear, so the head alone decides where the note stands.
    if (Hampe(hampe) != Hampe::Haut) {
        // Half a spacing for the upper half of the head and one row for its soft edge: with the
        // line at 28 and a spacing of 8, rows 0 to 22 must be empty. Upward stems are left out
        // because they reach row 0 themselves.
        const int clair = ligne - e / 2 - 1;
        for (int y = 0; y < clair; ++y)
            for (int x = 0; x < image.width(); ++x)
                QVERIFY2(alpha(image, x, y) == 0,
                         qPrintable(QStringLiteral("encre en (%1, %2)").arg(x).arg(y)));
    }
}

void TestRessources::pausesAccrocheesALaLigneDuMilieu_data()
{
    QTest::addColumn<QString>("nom");
    QTest::addColumn<int>("espacement");
    QTest::addColumn<bool>("pause");

    for (const Niveau &n : niveaux) {
        QTest::newRow(qPrintable(nomAuNiveau("PAUSE_%1", n)))
                << nomAuNiveau("PAUSE_%1", n) << n.espacement << true;
        QTest::newRow(qPrintable(nomAuNiveau("DEMIPAUSE_%1", n)))
                << nomAuNiveau("DEMIPAUSE_%1", n) << n.espacement << false;
    }
}

void TestRessources::pausesAccrocheesALaLigneDuMilieu()
{
    QFETCH(QString, nom);
    QFETCH(int, espacement);
    QFETCH(bool, pause);

    const QImage image = glyphe(nom);
    QVERIFY(!image.isNull());
    // Rest pictures are drawn 1.25 staff spaces above the middle line.
    const int ligneDuMilieu = espacement * 5 / 4;
    // The middle line falls on row 10, 15 or 20 for spacings of 8, 12 and 16.
    const Lignes l = lignesEncrees(image);
    if (pause) {
        // The whole rest hangs from row 10 at zoom 100, where its first ink must be.
        QCOMPARE(l.premiere, ligneDuMilieu);
        QVERIFY(alpha(image, image.width() / 2, ligneDuMilieu) == 255);
    } else {
        // The half rest sits on the line, so its last inked row is 9 at zoom 100, just above row
        // 10.
        QCOMPARE(l.derniere, ligneDuMilieu - 1);
        QVERIFY(alpha(image, image.width() / 2, ligneDuMilieu - 1) == 255);
    }
    // About half a staff space thick.
    const int epaisseur = l.derniere - l.premiere + 1;
    // Between 0.4 and 0.8 of a spacing, multiplied by 10 to stay in integers: 4 to 6 rows at a
    // spacing of 8.
    QVERIFY2(epaisseur * 10 >= espacement * 4 && epaisseur * 10 <= espacement * 8,
             qPrintable(QString::number(epaisseur)));
}

void TestRessources::silencesBrefsAuMilieuDeLaPortee_data()
{
    QTest::addColumn<QString>("nom");
    QTest::addColumn<int>("espacement");

    for (const Niveau &n : niveaux) {
        for (const char *modele : {"SOUPIR_%1", "DEMISOUPIR_%1", "QUARTSOUPIR_%1"})
            QTest::newRow(qPrintable(nomAuNiveau(modele, n)))
                    << nomAuNiveau(modele, n) << n.espacement;
    }
}

void TestRessources::silencesBrefsAuMilieuDeLaPortee()
{
    QFETCH(QString, nom);
    QFETCH(int, espacement);

    const QImage image = glyphe(nom);
    QVERIFY(!image.isNull());
    const int ligneDuMilieu = espacement * 5 / 4;
    const Lignes l = lignesEncrees(image);
    // Across the middle line, reaching at least half a space above and below it.
    const int demi = espacement / 2;
    // At a spacing of 8 the middle line is row 10 and demi is 4, so ink must start at row 6 or
    // higher and go down to row 14 or lower.
    QVERIFY2(l.premiere <= ligneDuMilieu - demi, qPrintable(QString::number(l.premiere)));
    QVERIFY2(l.derniere >= ligneDuMilieu + demi, qPrintable(QString::number(l.derniere)));
}

void TestRessources::cleDeSolEnrouleeSurLaDeuxiemeLigne_data()
{
    QTest::addColumn<QString>("nom");
    QTest::addColumn<int>("espacement");
    QTest::addColumn<int>("ligneDuBas");

    for (const Niveau &n : niveaux)
        QTest::newRow(qPrintable(nomAuNiveau("40PX-GCLEF_%1", n)))
                << nomAuNiveau("40PX-GCLEF_%1", n) << n.espacement << n.ligneDuBasSol;
}

void TestRessources::cleDeSolEnrouleeSurLaDeuxiemeLigne()
{
    QFETCH(QString, nom);
    QFETCH(int, espacement);
    QFETCH(int, ligneDuBas);

    const QImage image = glyphe(nom);
    QVERIFY(!image.isNull());
    const int e = espacement;
    const int w = image.width();
    const int h = image.height();

    // The clef rises above the top line and hangs below the bottom line.
    const Lignes l = lignesEncrees(image);
    // Four spacings separate the bottom line from the top one: 42 - 32 puts the top line on row 10
    // at zoom 100.
    QVERIFY(l.premiere < ligneDuBas - 4 * e);
    QVERIFY(l.derniere > ligneDuBas);

    // The spiral winds around the second line: the background that the strokes of the bowl
    // enclose (not reachable from the picture's edge) centres on that line.
    std::vector<char> dehors(size_t(w * h), 0);
    std::vector<QPoint> pile;
    // The fill starts from all four edges, so background cut in pieces by strokes touching an edge
    // is still reached.
    for (int x = 0; x < w; ++x)
        pile.insert(pile.end(), {QPoint(x, 0), QPoint(x, h - 1)});
    for (int y = 0; y < h; ++y)
        pile.insert(pile.end(), {QPoint(0, y), QPoint(w - 1, y)});
    while (!pile.empty()) {
        const QPoint p = pile.back();
        pile.pop_back();
        if (p.x() < 0 || p.y() < 0 || p.x() >= w || p.y() >= h)
            continue;
        char &vu = dehors[size_t(p.y() * w + p.x())];
        // Ink stops the fill at the threshold used again when counting, so a pixel is either ink,
        // outside or enclosed.
        if (vu || alpha(image, p.x(), p.y()) >= Encre)
            continue;
        vu = 1;
        // Only the four direct neighbours: a diagonal step could slip through a thin slanted
        // stroke and empty the bowl.
        pile.insert(pile.end(),
                    {p + QPoint(1, 0), p - QPoint(1, 0), p + QPoint(0, 1), p - QPoint(0, 1)});
    }
    // Counting starts at the middle line, row 26 at zoom 100, so that enclosed areas higher in the
    // clef do not pull the average up.
    const int ligneDuMilieu = ligneDuBas - 2 * e;
    double somme = 0;
    int nombre = 0;
    for (int y = ligneDuMilieu; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if (!dehors[size_t(y * w + x)] && alpha(image, x, y) < Encre) {
                somme += y;
                ++nombre;
            }
        }
    }
    // A gap in the bowl lets the fill in and leaves nothing to count; stopping here also avoids
    // dividing by zero below.
    QVERIFY2(nombre > 0, "la panse de la clé n'est pas fermée");
    const int deuxiemeLigne = ligneDuBas - e;
    // The average row may stray a quarter of a spacing: at zoom 100, from 32 to 36 around the
    // second line at 34.
    QVERIFY2(std::abs(somme / nombre - deuxiemeLigne) <= e / 4.0,
             qPrintable(QStringLiteral("spirale en %1, ligne en %2")
                                .arg(somme / nombre)
                                .arg(deuxiemeLigne)));
}

void TestRessources::pointsDeLaCleDeFaAutourDeLaQuatriemeLigne_data()
{
    QTest::addColumn<QString>("nom");
    QTest::addColumn<int>("espacement");
    QTest::addColumn<int>("ligneDuBas");

    for (const Niveau &n : niveaux)
        QTest::newRow(qPrintable(nomAuNiveau("40PX-FCLEF_%1", n)))
                << nomAuNiveau("40PX-FCLEF_%1", n) << n.espacement << n.ligneDuBasFa;
}

void TestRessources::pointsDeLaCleDeFaAutourDeLaQuatriemeLigne()
{
    QFETCH(QString, nom);
    QFETCH(int, espacement);
    QFETCH(int, ligneDuBas);

    const QImage image = glyphe(nom);
    QVERIFY(!image.isNull());
    // Three spacings above the bottom line: 31 - 24 gives row 7 at zoom 100.
    const int quatriemeLigne = ligneDuBas - 3 * espacement;

    // The dots stand alone at the right of the clef: runs of inked rows there are the dots.
    std::vector<Lignes> points;
    bool dansUnPoint = false;
    for (int y = 0; y < image.height(); ++y) {
        bool encre = false;
        // Only the last fifth of the width is looked at, columns 16 to 19 of a picture 20 wide.
        for (int x = image.width() * 4 / 5; x < image.width(); ++x)
            encre = encre || alpha(image, x, y) >= Encre;
        // A run opens on its first inked row, then has its end moved on each further one, so a dot
        // touching the last row needs no closing step.
        if (encre && !dansUnPoint)
            points.push_back({y, y});
        if (encre)
            points.back().derniere = y;
        dansUnPoint = encre;
    }
    // The count must be settled before points[0] and points[1] are read.
    QCOMPARE(points.size(), size_t(2));
    QVERIFY(points[0].derniere < quatriemeLigne);
    QVERIFY(points[1].premiere > quatriemeLigne);
    // Each in the middle of its space, give or take a quarter of a space.
    const double dessus = (points[0].premiere + points[0].derniere) / 2.0;
    const double dessous = (points[1].premiere + points[1].derniere) / 2.0;
    // At zoom 100 the line is row 7, so the dots belong at rows 3 and 11, each within 2 rows.
    QVERIFY2(std::abs(dessus - (quatriemeLigne - espacement / 2.0)) <= espacement / 4.0,
             qPrintable(QString::number(dessus)));
    QVERIFY2(std::abs(dessous - (quatriemeLigne + espacement / 2.0)) <= espacement / 4.0,
             qPrintable(QString::number(dessous)));
    // The clef itself ends above the second line.
    QVERIFY(lignesEncrees(image).derniere < ligneDuBas - espacement);
}

// No GUI application is needed, since QImage reads its pixels without one. The .moc include below
// supplies the meta-object code of a Q_OBJECT class defined in a .cpp.
QTEST_GUILESS_MAIN(TestRessources)
#include "tst_glyphes.moc"
