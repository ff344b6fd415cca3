/*
 * Checks how an exercise composes bars: the value and pitch that come from each draw, the number
 * of entries, the width drawn and what the memory holds afterwards. Many tests build a Banc,
 * change its parameters, call Composer() and compare the memory with known figures, which the
 * scripted generator makes possible. Others use the seeded GenerateurSysteme to check rules that
 * must hold for random bars. Durations are counted in sixteenths, so a bar of random values adds
 * up to 16, and a bar is (entries + 1) × 25 pixels wide.
 */
#include "commun/factices.h"
#include "engine/composition.h"
#include "engine/exercice.h"

#include <QtTest>

namespace {

// An exercise at 100 % whose composed bars are recorded, so a test can read them back.
struct Banc
{
    explicit Banc(std::deque<int> tirages = {}, int parDefaut = 0)
        : generateur(std::move(tirages), parDefaut)
    {
        p.LectureDecallee = true;
        e.images.Creer();
        // This prepares the pitch range from the default limits. A test that then changes
        // NoteBasse or NoteHaute has to call it again, unless a stale range is what it wants to
        // check.
        e.Initialiser();
        // While this is set, ComposerMesure() makes up a new bar; once it is cleared, it replays
        // the remembered one, as rappelRendLesMemesEntrees() checks.
        e.JustLaunched = true;
        // A new QImage holds undefined pixels, and barreDeMesure() expects white around the line.
        surface.fill(Qt::white);
    }

    qint16 Composer(qint16 x = 110, qint16 mesure = 1)
    {
        // The painter lives only for this call, so it has let go of the surface before a test
        // reads pixels or composes again.
        QPainter painter(&surface);
        return e.ComposerMesure(painter, x, mesure);
    }

    QList<int> Durees() const
    {
        QList<int> d;
        for (int i = 0; i < e.memoire.globalNbn; ++i)
            d << e.memoire.globalmemoValue[i];
        return d;
    }

    QList<TypeDeNote> Types() const
    {
        QList<TypeDeNote> t;
        for (int i = 0; i < e.memoire.globalNbn; ++i)
            t << e.memoire.globalMemoTypes[i];
        return t;
    }

    // `e` is built from `p` and `generateur`, so both must stay declared before it. Tests change
    // `p` after construction and expect the next bar to follow.
    Parametres p;
    GenerateurScripte generateur;
    Exercice e{p, generateur};
    QImage surface{1200, 301, QImage::Format_RGB32};
};

} // namespace

// Qt Test runs the private slots in the order of declaration; a slot ending in _data supplies the
// rows of the test it is named after. As the class is declared in a .cpp file, the .moc include at
// the end must stay.
class TestComposition : public QObject
{
    Q_OBJECT

private slots:
    void tableDesTirages_data();
    void tableDesTirages();
    void mesuresAuHasardDurentQuatreTemps();
    void tirageQuiDepasseEstRejete();
    void largeursExtremes_data();
    void largeursExtremes();
    void valeurImposee_data();
    void valeurImposee();
    void valeurImposeeDeSilence();
    void limitesEgalesUneSeuleHauteur();
    void etendueRenverseeResteEntreLesLimites();
    void etendueChangeeDepuisSaPreparation();
    void compteursHorsBornesRamenes();
    void barreDeMesure();
    void rappelRendLesMemesEntrees();
    void memeGraineMemesMesures();
};

void TestComposition::tableDesTirages_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("duree");
    QTest::addColumn<int>("sansSilence");
    QTest::addColumn<int>("avecSilence");
    // These numbers are compared with TypeDeNote cast to int, so renumbering that enumeration
    // breaks the table.
    const int dc = 1, c = 2, no = 3, bl = 4, ro = 5, pau = 6, dpau = 7, sou = 8, dsou = 9,
              qsou = 10;
    // Rows sit at the edges of each range of draws. The last draw of a range turns into a rest
    // when rests are allowed, with the same duration: 29 and 30 both last 2, but only 30 changes
    // type.
    const struct
    {
        int n, duree, sans, avec;
    } lignes[] = {{0, 1, dc, dc},
                  {5, 1, dc, dc},
                  {6, 1, dc, qsou},
                  {7, 2, c, c},
                  {29, 2, c, c},
                  {30, 2, c, dsou},
                  {31, 4, no, no},
                  {67, 4, no, no},
                  {68, 4, no, sou},
                  {69, 8, bl, bl},
                  {91, 8, bl, bl},
                  {92, 8, bl, dpau},
                  {93, 16, ro, ro},
                  {98, 16, ro, ro},
                  {99, 16, ro, pau}};
    for (const auto &l : lignes)
        QTest::newRow(qPrintable(QString::number(l.n))) << l.n << l.duree << l.sans << l.avec;
}

void TestComposition::tableDesTirages()
{
    QFETCH(int, n);
    QFETCH(int, duree);
    QFETCH(int, sansSilence);
    QFETCH(int, avecSilence);
    QCOMPARE(int(TirageDeValeur(n, false).duree), duree);
    QCOMPARE(int(TirageDeValeur(n, false).type), sansSilence);
    QCOMPARE(int(TirageDeValeur(n, true).duree), duree);
    QCOMPARE(int(TirageDeValeur(n, true).type), avecSilence);
}

void TestComposition::mesuresAuHasardDurentQuatreTemps()
{
    for (quint64 graine = 1; graine <= 300; ++graine) {
        Parametres p;
        p.MonTypeDeNotes = TypeDeNote::toutes;
        // Odd seeds allow rests, even seeds must give notes only.
        p.AffSilences = graine % 2;
        p.LectureDecallee = true;
        GenerateurSysteme generateur(graine);
        Exercice e(p, generateur);
        e.Initialiser();
        e.JustLaunched = true;
        QImage surface(800, 301, QImage::Format_RGB32);
        QPainter painter(&surface);
        const int largeur = e.ComposerMesure(painter, 110, 1);
        int total = 0;
        for (int i = 0; i < e.memoire.globalNbn; ++i) {
            total += e.memoire.globalmemoValue[i];
            QCOMPARE(e.memoire.globalmemoValue[i], DureeDeType(e.memoire.globalMemoTypes[i]));
            if (!p.AffSilences)
                QVERIFY(EstUneNote(e.memoire.globalMemoTypes[i]));
        }
        QCOMPARE(total, 16);
        // The shortest value lasts 1 and the longest 16, hence 16 entries at most and one at
        // least.
        QVERIFY(e.memoire.globalNbn >= 1 && e.memoire.globalNbn <= 16);
        QCOMPARE(largeur, (e.memoire.globalNbn + 1) * 25);
    }
}

void TestComposition::tirageQuiDepasseEstRejete()
{
    // A half, then a whole that no longer fits and is dropped, then two quarters. The pitch is
    // drawn right after each value, for the dropped pick too.
    Banc c({70, 0, 95, 0, 40, 0, 50, 0});
    c.p.MonTypeDeNotes = TypeDeNote::toutes;
    c.Composer();
    QCOMPARE(c.Durees(), (QList<int>{8, 4, 4}));
    // Four picks, the dropped one included, at two draws each. Preparing the exercise must draw
    // nothing, or the script would be out of step.
    QCOMPARE(c.generateur.tirages, 8);
}

void TestComposition::largeursExtremes_data()
{
    QTest::addColumn<int>("tirage");
    QTest::addColumn<int>("entrees");
    QTest::newRow("one whole note: 2 × dist") << 95 << 1;
    QTest::newRow("sixteen sixteenths: 17 × dist") << 0 << 16;
}

void TestComposition::largeursExtremes()
{
    QFETCH(int, tirage);
    QFETCH(int, entrees);
    // With an empty script every draw is the default: 95 gives a single whole, 0 gives sixteenths
    // until the bar is full at 16.
    Banc b({}, tirage);
    b.p.MonTypeDeNotes = TypeDeNote::toutes;
    QCOMPARE(int(b.Composer()), (entrees + 1) * 25);
    QCOMPARE(int(b.e.memoire.globalNbn), entrees);
}

void TestComposition::valeurImposee_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("nombre");
    QTest::newRow("four quarters") << int(TypeDeNote::noire) << 4;
    // A fixed value is not held to four beats: four wholes last 64 sixteenths, and the bar is
    // still 5 × 25 = 125 pixels wide.
    QTest::newRow("four wholes in one bar") << int(TypeDeNote::ronde) << 4;
    QTest::newRow("one eighth") << int(TypeDeNote::croche) << 1;
}

void TestComposition::valeurImposee()
{
    QFETCH(int, type);
    QFETCH(int, nombre);
    Banc b;
    b.p.MonTypeDeNotes = TypeDeNote(type);
    b.p.NbNotesParmesure = quint16(nombre);
    b.p.AffSilences = true; // has no effect with a fixed value
    QCOMPARE(int(b.Composer()), (nombre + 1) * 25);
    QCOMPARE(b.Types(), QList<TypeDeNote>(nombre, TypeDeNote(type)));
    QCOMPARE(b.Durees(), QList<int>(nombre, DureeDeType(TypeDeNote(type))));
}

void TestComposition::valeurImposeeDeSilence()
{
    Banc b;
    b.p.MonTypeDeNotes = TypeDeNote::silsoupir;
    b.p.NbNotesParmesure = 3;
    b.Composer();
    QCOMPARE(b.Types(), QList<TypeDeNote>(3, TypeDeNote::silsoupir));
    // Parentheses matter here: this is three times the duration 4, while braces would make the
    // list 3, 4.
    QCOMPARE(b.Durees(), QList<int>(3, 4));
}

void TestComposition::limitesEgalesUneSeuleHauteur()
{
    // A default draw of 7 would show up as a pitch other than 33 if the range held more than one.
    Banc b({}, 7);
    b.p.NoteBasse = b.p.NoteHaute = 33;
    b.p.NbNotesParmesure = 4;
    b.e.Initialiser();
    b.Composer();
    for (int i = 0; i < 4; ++i)
        QCOMPARE(int(b.e.memoire.globalMemoNotes[i]), 33);
}

void TestComposition::etendueRenverseeResteEntreLesLimites()
{
    // High limit below the low one: pitches still lie between the two, ends included.
    Banc b({0, 1000, 500});
    b.p.NoteBasse = 40;
    b.p.NoteHaute = 30;
    b.p.NbNotesParmesure = 3;
    b.e.Initialiser();
    QVERIFY(b.e.Eventail <= 0);
    b.Composer();
    QCOMPARE(int(b.e.memoire.globalMemoNotes[0]), 30);
    QCOMPARE(int(b.e.memoire.globalMemoNotes[1]), 40);
    QVERIFY(b.e.memoire.globalMemoNotes[2] >= 30 && b.e.memoire.globalMemoNotes[2] <= 40);
}

void TestComposition::etendueChangeeDepuisSaPreparation()
{
    // The range was prepared as 28 to 46, then narrowed without a new preparation.
    Banc b({}, 18);
    b.p.NoteHaute = 30;
    b.p.NbNotesParmesure = 4;
    b.Composer();
    for (int i = 0; i < 4; ++i)
        QCOMPARE(int(b.e.memoire.globalMemoNotes[i]), 30);
}

void TestComposition::compteursHorsBornesRamenes()
{
    Banc b;
    b.p.NbNotesParmesure = 50;
    b.p.NbMesuresParAff = 9;
    b.p.MonTypeDeNotes = TypeDeNote::doublecroche;
    b.e.setTailleImage(1920, 301);
    b.e.Initialiser();
    b.e.Demarrer();
    // Several displays in a row show that entries do not pile up in the memory from one to the
    // next.
    for (int affichage = 0; affichage < 5; ++affichage) {
        b.e.DessinerAffichage();
        QVERIFY(b.e.memoire.globalNbn <= MemoireAffichage::Capacite);
    }
    // Four bars of sixteen entries each, drawn on a surface wide enough for all of them.
    QCOMPARE(int(b.e.LongueurLigne), 20 + 4 * 17 * 25);
    QVERIFY(b.e.Surface().width() >= 90 + 20 + 4 * 17 * 25);
}

void TestComposition::barreDeMesure()
{
    Banc b;
    b.p.NbNotesParmesure = 2;
    const int largeur = b.Composer(110);
    QCOMPARE(largeur, 75);
    const int x = 110 + largeur;
    // The line stands where the bar ends, at x = 110 + 75 = 185, and covers y = 87 to 120, both
    // included; the pixels just above and below must stay white.
    for (int y = 87; y <= 120; ++y)
        QCOMPARE(b.surface.pixelColor(x, y), QColor(Qt::black));
    QCOMPARE(b.surface.pixelColor(x, 121), QColor(Qt::white));
    QCOMPARE(b.surface.pixelColor(x, 86), QColor(Qt::white));
}

void TestComposition::rappelRendLesMemesEntrees()
{
    Parametres p;
    p.MonTypeDeNotes = TypeDeNote::toutes;
    p.AffSilences = true;
    p.LectureDecallee = true;
    p.NbMesuresParAff = 3;
    GenerateurSysteme hasard(7);
    Exercice e(p, hasard);
    e.Initialiser();
    e.JustLaunched = true;
    QImage surface(1200, 301, QImage::Format_RGB32);
    QPainter painter(&surface);
    for (qint16 m = 1; m <= 3; ++m)
        e.ComposerMesure(painter, 110, m);
    // A copy, since the recall below works on the same memory and could alter it.
    const MemoireAffichage avant = e.memoire;
    e.JustLaunched = false;
    // Bar 2 recalled: the same entries, and the memory untouched.
    const int largeur = e.ComposerMesure(painter, 110, 2);
    QCOMPARE(largeur, (avant.globalMemoQte[1] + 1) * 25);
    QCOMPARE(e.memoire.globalNbn, avant.globalNbn);
    QCOMPARE(e.memoire.globalMemoNotes, avant.globalMemoNotes);
    // The start of the entries that follow bar 2 is the sum of the first two counts: with 5 and 3
    // entries it would be 8.
    QCOMPARE(e.numeroNoteDepart(2), qint16(avant.globalMemoQte[0] + avant.globalMemoQte[1]));
    QCOMPARE(e.numeroNoteDepart(0), qint16(0));
}

void TestComposition::memeGraineMemesMesures()
{
    const auto composer = [](quint64 graine) {
        Parametres p;
        p.MonTypeDeNotes = TypeDeNote::toutes;
        p.LectureDecallee = true;
        p.NbMesuresParAff = 4;
        GenerateurSysteme generateur(graine);
        Exercice e(p, generateur);
        e.setTailleImage(1920, 301);
        e.Initialiser();
        e.Demarrer();
        e.DessinerAffichage();
        // The exercise ends with this lambda, so the picture is copied out first.
        return e.Surface().copy();
    };
    QCOMPARE(composer(42), composer(42));
    // Without this check, a generator that ignored its seed would pass the one above.
    QVERIFY(composer(42) != composer(43));
}

QTEST_MAIN(TestComposition)
#include "tst_composition.moc"
