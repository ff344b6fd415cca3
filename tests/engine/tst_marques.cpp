/*
 * Checks what the engine records about a display and what it later draws on top of it: marks,
 * written answers and the "?" of doubt. Tests that draw build a fresh Banc, set its parameters,
 * then call Afficher, after which the entries in e.contenu say where each note's picture and head
 * lie. Those rectangles are then compared with the geometry, or handed to the marking functions,
 * whose effect is measured pixel by pixel against a copy taken beforehand. The placing of the "?"
 * is tested on plain rectangles, without a drawing.
 */
#include "commun/factices.h"
#include "engine/exercice.h"
#include "engine/marques.h"

#include <QtTest>

namespace {

// The program's own pictures at 100 %, treble clef, a surface as high as the main window's.
struct Banc
{
    Banc()
    {
        // Nothing is drawn here: parameters such as the range or the number of bars must still be
        // set by the test before Afficher. Only the pictures and the surface size are ready at
        // this point.
        p.UseMetronome = false;
        e.images.Creer();
        e.setTailleImage(1920, 301);
    }

    void Afficher()
    {
        // The parameters are taken up in this order: initialise, start, draw. A test that wants a
        // further display calls DessinerAffichage alone, so that the exercise goes on instead of
        // starting again.
        e.Initialiser();
        e.Demarrer();
        e.DessinerAffichage();
    }

    const QImage &Glyphe(const EntreeAffichee &entree) const
    {
        // Ordinates grow downwards, so a smaller one than the middle line's means a note above it.
        // The comparison is strict: a note on the middle line itself gets ImageNoireh. Only
        // quarter-note pictures are returned, so the entry must be a quarter note.
        const bool enBas = OrdonneeDeNote(entree.note, e.geo) < e.geo.PosiLigneDuMilieu;
        return enBas ? *e.images.ImageNoireb : *e.images.ImageNoireh;
    }

    Parametres p;
    GenerateurScripte generateur;
    // Must stay declared after p and generateur, since members are initialised in declaration
    // order and this one is built from both.
    Exercice e{p, generateur};
};

// The pixels that differ between two pictures of the same size.
QList<QPoint> Differences(const QImage &a, const QImage &b)
{
    // Reads b at a's coordinates, so b must be at least as large as a. The points come out row by
    // row, and the list is empty when the pictures match.
    QList<QPoint> points;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (a.pixel(x, y) != b.pixel(x, y))
                points << QPoint(x, y);
        }
    }
    return points;
}

// Mixing with white can only raise a channel, so a tint has no channel below the colour's. With
// (200, 0, 0), half coverage gives about (228, 128, 128) and passes, while black fails on its red.
// Pure white is refused, because it would mean the note had been erased.
bool EstTeinteDe(QRgb pixel, const QColor &couleur)
{
    // Full coverage gives the colour itself; partial coverage mixes it with white.
    const QColor c(pixel);
    return c == couleur
           || (c.red() >= couleur.red() && c.green() >= couleur.green()
               && c.blue() >= couleur.blue() && c != QColor(Qt::white));
}

} // namespace

// Qt Test runs a slot whose name ends in _data first, then calls the slot of the same name without
// the suffix once per row, where QFETCH reads the columns by name and type.
class TestMarques : public QObject
{
    Q_OBJECT

private slots:
    void chaqueEntreeEstNotee();
    void lectureDecaleeNoteAussiLesMesuresRappelees();
    void marquerTeinteLaNoteEtRienDAutre_data();
    void marquerTeinteLaNoteEtRienDAutre();
    void laReponseDonneeNeCacheRien();
    void laReponseEtLaCorrectionNeSeCouvrentPas_data();
    void laReponseEtLaCorrectionNeSeCouvrentPas();
    void leDouteNeCouvreAucuneReponse_data();
    void leDouteNeCouvreAucuneReponse();
};

void TestMarques::chaqueEntreeEstNotee()
{
    Banc b;
    b.p.NbMesuresParAff = 2;
    b.p.NbNotesParmesure = 3;
    b.p.NoteBasse = 28; // Do4 to Sol6: the generator's numbers are steps above Do4
    b.generateur.Ajouter({0, 6, 12, 4, 5, 18});
    b.Afficher();
    const ContenuAffichage &c = b.e.contenu;
    QCOMPARE(c.nb, 6);
    QCOMPARE(c.nbMesures, 2);
    // One slot of the display. With three notes a bar takes four slots, the notes standing at the
    // ends of the first three: entry 4, the second note of bar 2, lies at debut + 4 * dist + 2 *
    // dist.
    const int dist = b.e.geo.Separation - 5;
    const int debut = b.e.geo.OrigineGauche + b.e.geo.LargeurCle;
    // Each scripted step added to NoteBasse: 28 + 0, 28 + 6 = 34, and so on up to 28 + 18 = 46.
    const int notes[] = {28, 34, 40, 32, 33, 46};
    for (int i = 0; i < 6; ++i) {
        const EntreeAffichee &en = c.entrees[i];
        const int mesure = i / 3;
        QCOMPARE(int(en.mesure), mesure + 1);
        QCOMPARE(int(en.note), notes[i]);
        QCOMPARE(en.type, TypeDeNote::noire);
        QCOMPARE(int(en.x), debut + mesure * 4 * dist + (i % 3 + 1) * dist);
        const QImage &glyphe = b.Glyphe(en);
        const int y = OrdonneeDeNote(en.note, b.e.geo);
        QCOMPARE(en.glyphe,
                 QRect(QPoint(en.x + b.e.geo.OffsetGauche, y + b.e.geo.OffsetHaut), glyphe.size()));
        // The head: one staff space around the note's staff position, inside its picture.
        QVERIFY(en.glyphe.contains(en.tete));
        // With a staff space of 8 the head may reach 4 rows above and 4 below the note's ordinate.
        // The minimum size further down keeps an empty or tiny rectangle from passing.
        QVERIFY(en.tete.top() >= y - b.e.geo.Espacement / 2);
        QVERIFY(en.tete.bottom() <= y + b.e.geo.Espacement / 2);
        QVERIFY(en.tete.width() >= 8 && en.tete.height() >= 6);
    }
    // A new display starts a new record.
    b.generateur.Ajouter({1, 1, 1, 1, 1, 1});
    // No new Initialiser: the count must be 6 again, not 12, and the first entry must be the new
    // note, 28 + 1 = 29.
    b.e.DessinerAffichage();
    QCOMPARE(b.e.contenu.nb, 6);
    QCOMPARE(int(b.e.contenu.entrees[0].note), 29);
}

void TestMarques::lectureDecaleeNoteAussiLesMesuresRappelees()
{
    Banc b;
    b.p.LectureDecallee = true;
    b.p.NbMesuresParAff = 3;
    b.p.MonTypeDeNotes = TypeDeNote::toutes;
    b.p.AffSilences = true;
    b.generateur = GenerateurScripte({}, 99); // whole notes, or whole rests with rests on
    b.Afficher();
    // A copy, because the next DessinerAffichage rewrites b.e.contenu; second can be a reference,
    // as nothing is drawn after it.
    const ContenuAffichage premier = b.e.contenu;
    b.e.DessinerAffichage();
    const ContenuAffichage &second = b.e.contenu;
    // Two recalled bars and one new one, with one entry each.
    QCOMPARE(second.nb, 3);
    // Bars 2 and 3 come back as bars 1 and 2, one bar further left.
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(second.entrees[i].note, premier.entrees[i + 1].note);
        QCOMPARE(second.entrees[i].type, premier.entrees[i + 1].type);
        QCOMPARE(int(second.entrees[i].mesure), i + 1);
    }
    // A rest has a picture but no head.
    QCOMPARE(second.entrees[0].type, TypeDeNote::silpause);
    QVERIFY(!second.entrees[0].glyphe.isEmpty());
    QVERIFY(second.entrees[0].tete.isEmpty());
}

void TestMarques::marquerTeinteLaNoteEtRienDAutre_data()
{
    QTest::addColumn<int>("note");
    QTest::addColumn<int>("marque");
    QTest::newRow("right, on a line: Mi4") << 30 << int(Marque::juste);
    QTest::newRow("wrong, below the staff: La3, ledger line across the head")
            << 26 << int(Marque::fausse);
    QTest::newRow("missed, stem down: Fa5") << 38 << int(Marque::manquee);
}

void TestMarques::marquerTeinteLaNoteEtRienDAutre()
{
    QFETCH(int, note);
    QFETCH(int, marque);
    Banc b;
    // Lowest and highest note are the same, so the note drawn is known without a script.
    b.p.NoteBasse = NumeroNote(note);
    b.p.NoteHaute = NumeroNote(note);
    // With names on the surface, a mark that spilled over onto them would show up among the
    // changed pixels.
    b.p.AffNomNotes = true;
    b.Afficher();
    const EntreeAffichee en = b.e.contenu.entrees[0];
    const QImage avant = b.e.Surface().copy();

    QImage marquee = avant;
    const QRect zone = MarquerNote(marquee, en, b.Glyphe(en), b.e.geo, Marque(marque));
    QCOMPARE(zone, en.glyphe);
    const QColor couleur = CouleurDeMarque(Marque(marque));
    const QList<QPoint> changes = Differences(avant, marquee);
    // Without a minimum, a mark that changed nothing would pass the loop below without a single
    // check.
    QVERIFY(changes.size() > 40);
    for (const QPoint &pt : changes) {
        QVERIFY(en.glyphe.contains(pt));
        QVERIFY(EstTeinteDe(marquee.pixel(pt), couleur));
    }
    // Lines are drawn over the notes: the five staff lines across the bar, ledger lines across
    // the head. Where they cross the note they stay black; elsewhere the solid black of the
    // head takes the colour itself.
    const Geometrie &g = b.e.geo;
    // A ledger line extends this far on each side of the note's x; the staff lines run across the
    // whole bar.
    const int demiTrait = g.LgPetitTrait / 2;
    const auto estUneLigne = [&](int x, int y) {
        if ((g.PosiLigneDuBas - y) % g.Espacement != 0)
            return false;
        // Counts lines up from the bottom one: 0 to 4 are the staff, other values are ledger
        // lines. La3 lies four steps under the bottom line, hence two spaces lower, which gives k
        // = -2.
        const int k = (g.PosiLigneDuBas - y) / g.Espacement;
        return (k >= 0 && k <= 4) || (x >= en.x - demiTrait && x <= en.x + demiTrait);
    };
    int lignes = 0;
    int pleins = 0;
    for (int y = en.glyphe.top(); y <= en.glyphe.bottom(); ++y) {
        for (int x = en.glyphe.left(); x <= en.glyphe.right(); ++x) {
            // Grey edge pixels are left out, since their tint depends on coverage. Solid black
            // outside both the lines and the head, such as the stem, is only covered by the tint
            // check above.
            if (avant.pixel(x, y) != qRgb(0, 0, 0))
                continue;
            if (estUneLigne(x, y)) {
                QCOMPARE(marquee.pixel(x, y), qRgb(0, 0, 0));
                ++lignes;
            } else if (en.tete.contains(x, y)) {
                QCOMPARE(QColor(marquee.pixel(x, y)), couleur);
                ++pleins;
            }
        }
    }
    // Both kinds of pixel must have been met, otherwise the comparisons in the loop prove nothing.
    QVERIFY(lignes > 5);
    QVERIFY(pleins > 10);
}

void TestMarques::laReponseDonneeNeCacheRien()
{
    Banc b;
    b.p.NoteBasse = 40; // La5, stem down, above the staff with a ledger line
    b.p.NoteHaute = 40;
    b.Afficher();
    const EntreeAffichee en = b.e.contenu.entrees[0];
    const QImage avant = b.e.Surface().copy();
    QImage ecrite = avant;
    const QRect zone = EcrireReponseDonnee(ecrite, en, b.Glyphe(en), b.e.geo, QStringLiteral("Ré"));
    QVERIFY(!zone.isEmpty());
    // Above the note's head, close to it, and above the staff, over the note's slot.
    QVERIFY(zone.bottom() < en.tete.top());
    // Together with the check before it, this leaves the text's last row between 1 and 7 rows over
    // the head's top.
    QVERIFY(zone.bottom() > en.tete.top() - 8);
    QVERIFY(zone.left() < en.x && zone.right() > en.x);
    const QList<QPoint> changes = Differences(avant, ecrite);
    QVERIFY(changes.size() > 10);
    int rouges = 0;
    for (const QPoint &pt : changes) {
        QVERIFY(zone.contains(pt));
        QCOMPARE(avant.pixel(pt), qRgb(255, 255, 255)); // only white pixels were written on
        const QColor c(ecrite.pixel(pt));
        QVERIFY(c.red() >= c.green() && c.red() >= c.blue());
        // The condition counts as 0 or 1. It picks out nearly solid red, so that a few pale edge
        // pixels are not enough to pass for legible text.
        rouges += c.red() > 150 && c.green() < 80;
    }
    QVERIFY(rouges > 5);
}

void TestMarques::laReponseEtLaCorrectionNeSeCouvrentPas_data()
{
    QTest::addColumn<bool>("adaptee");
    QTest::addColumn<int>("note");
    QTest::addColumn<int>("hauteur"); // of the surface

    // A high note leaves little room above it: the two lines stay one over the other.
    for (const bool adaptee : {false, true}) {
        const char *mode = adaptee ? "engraved" : "pictures";
        QTest::newRow(qPrintable(QStringLiteral("%1, Si4").arg(QLatin1String(mode))))
                << adaptee << 34 << 301;
        QTest::newRow(qPrintable(QStringLiteral("%1, Ré5").arg(QLatin1String(mode))))
                << adaptee << 36 << 301;
        QTest::newRow(qPrintable(QStringLiteral("%1, La5").arg(QLatin1String(mode))))
                << adaptee << 40 << 301;
    }
    QTest::newRow("engraved, Si4, main window") << true << 34 << 640;
}

void TestMarques::laReponseEtLaCorrectionNeSeCouvrentPas()
{
    QFETCH(bool, adaptee);
    QFETCH(int, note);
    QFETCH(int, hauteur);
    Banc b;
    b.p.NoteBasse = NumeroNote(note);
    b.p.NoteHaute = NumeroNote(note);
    b.e.setTailleImage(1024, hauteur);
    // Size and staff mode are both set before Afficher, so that the geometry is worked out for
    // them.
    b.e.setPorteeAdaptee(adaptee);
    b.Afficher();
    // The last argument is the line over the note: 0 for the answer, 1 for the correction, which
    // goes higher. Both belong to entry 0.
    b.e.EcrireReponse(0, QStringLiteral("Do4"), Marque::fausse, 0);
    b.e.EcrireReponse(0, QStringLiteral("Si4"), Marque::juste, 1);
    const std::span<const QRect> zones = b.e.ReponsesEcrites();
    QCOMPARE(zones.size(), std::size_t(2));
    // The size is taken in device-independent units, not raw pixels, so the comparison also holds
    // when the surface has a pixel ratio other than 1.
    const QRect surface(QPoint(0, 0), b.e.Surface().deviceIndependentSize().toSize());
    for (const QRect &z : zones)
        QVERIFY2(surface.contains(z),
                 qPrintable(QStringLiteral("%1,%2").arg(z.top()).arg(z.bottom())));
    QVERIFY2(!zones[0].intersects(zones[1]),
             qPrintable(QStringLiteral("answer %1–%2, correction %3–%4")
                                .arg(zones[0].top())
                                .arg(zones[0].bottom())
                                .arg(zones[1].top())
                                .arg(zones[1].bottom())));
    // The correction stands over the answer, as everywhere else.
    QVERIFY(zones[1].bottom() < zones[0].top());
}

void TestMarques::leDouteNeCouvreAucuneReponse_data()
{
    QTest::addColumn<QRect>("note");
    QTest::addColumn<QList<QRect>>("ecrites");
    QTest::addColumn<QPoint>("attendu"); // the "?"'s top left corner

    const QRect note(100, 80, 12, 40);
    // The mark is 10 by 14, so its top is 80 - 14 = 66 and its last row, 79, lies just over the
    // note. A name on rows 60 to 73 would collide with that, which sends the mark up to 60 - 14 =
    // 46.
    QTest::newRow("nothing written: over the note") << note << QList<QRect>{} << QPoint(100, 66);
    QTest::newRow("the name of the note before, over it: higher")
            << note << QList<QRect>{QRect(96, 60, 20, 14)} << QPoint(100, 46);
    QTest::newRow("a name written far away changes nothing")
            << note << QList<QRect>{QRect(300, 60, 20, 14)} << QPoint(100, 66);
    // Over the note the mark would take rows 6 to 19 and meet the name on rows 0 to 13; over the
    // name it would start at -14, off the surface. It keeps row 6 and moves to column 111, past
    // the name's last column, 109.
    QTest::newRow("no room above: beside it, on the right")
            << QRect(100, 20, 12, 40) << QList<QRect>{QRect(90, 0, 20, 14)} << QPoint(111, 6);
}

void TestMarques::leDouteNeCouvreAucuneReponse()
{
    QFETCH(QRect, note);
    QFETCH(QList<QRect>, ecrites);
    QFETCH(QPoint, attendu);
    const std::vector<QRect> zones(ecrites.begin(), ecrites.end());
    const QRect surface(0, 0, 800, 300);
    const QRect place = PlaceDuDoute(note, QSize(10, 14), zones, surface);
    QCOMPARE(place.topLeft(), attendu);
    QVERIFY(surface.contains(place));
    for (const QRect &e : zones)
        QVERIFY(!e.intersects(place));
}

QTEST_MAIN(TestMarques)
#include "tst_marques.moc"
