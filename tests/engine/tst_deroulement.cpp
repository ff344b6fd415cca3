/*
 * Runs whole sessions of an Exercice without a timer or an audio device: the test calls the tick
 * by hand and reads back sounds, pixels and counters. Settings go into the bench's Parametres
 * first, then Initialiser turns them into a timer period and tick counts, and Demarrer opens the
 * session. After that, DessinerLaPortee plays one tick, or DessinerAffichage draws one display
 * directly. The later tests check what survives from one display to the next: bars carried over,
 * the memory of notes, and the image width.
 */
#include "commun/factices.h"
#include "engine/exercice.h"

#include <QtTest>

namespace {

// Member order matters: e is built from p and generateur, so both must be declared above it. Tests
// change p after construction and e sees the new values. The fixed seed makes the composed bars
// the same on every run.
struct Banc
{
    Banc()
    {
        e.images.Creer();
        // Wide enough that the displays drawn on the bench are not limited by the image;
        // elargissementDeLImage sets a narrower one itself.
        e.setTailleImage(1920, 301);
    }

    Parametres p;
    GenerateurSysteme generateur{12345};
    Exercice e{p, generateur};
    LecteurFactice son;
};

// Which of `ticks` ticks sounded the metronome and which drew a display, as "S", "A", "SA" or "-".
QStringList Deroulement(Banc &b, int ticks)
{
    // A tick counts as sounding when the fake player's list of played files has grown, which also
    // holds for a sound that fails. The "?" mark appears in no expected trace, so a missing, wrong
    // or unexpected error message makes the comparison fail at that very tick.
    QStringList trace;
    for (int t = 0; t < ticks; ++t) {
        const qsizetype avant = b.son.joues.size();
        const Top top = b.e.DessinerLaPortee(b.son);
        QString s = b.son.joues.size() > avant ? QStringLiteral("S") : QString();
        // A failed sound is reported by its tick, and only by it.
        if (top.erreurSon != (b.son.echoue && !s.isEmpty() ? b.son.message : QString()))
            s += QStringLiteral("?");
        if (top.affichage)
            s += QLatin1Char('A');
        trace << (s.isEmpty() ? QStringLiteral("-") : s);
    }
    return trace;
}

// Both ends are included. A column outside the image gives an invalid colour, which differs from
// black, so a line that runs past the edge yields false.
bool LigneNoire(const QImage &image, int y, int x1, int x2)
{
    for (int x = x1; x <= x2; ++x) {
        if (image.pixelColor(x, y) != QColor(Qt::black))
            return false;
    }
    return true;
}

} // namespace

// Qt Test runs the private slots and feeds each test from the slot of the same name ending in
// _data. The two names must change together, or QFETCH finds no data.
class TestDeroulement : public QObject
{
    Q_OBJECT

private slots:
    void initialiser_data();
    void initialiser();
    void deroulementDUneSeance_data();
    void deroulementDUneSeance();
    void lecteurEnPanneNEmpechePasLesAffichages_data();
    void lecteurEnPanneNEmpechePasLesAffichages();
    void geometrieDUnAffichage();
    void lignesDeLaPortee_data();
    void lignesDeLaPortee();
    void lectureDecalee_data();
    void lectureDecalee();
    void lectureDecaleeUneMesure();
    void nouveauDepartRecomposeTout();
    void memoireBorneeSansLectureDecalee();
    void elargissementDeLImage();
};

// When one length is a multiple of the other, the shorter becomes the timer period: 2000/500 ticks
// every 500 ms and draws on every 4th tick. When neither divides the other, as in 1000/300 or
// 1000/1500, the metronome is brought to the interval, so both fall on every tick. A zero duration
// switches the metronome off. With the metronome off, 1500/500 keeps its 1500 period although 500
// divides it, and the duration stays untouched.
void TestDeroulement::initialiser_data()
{
    QTest::addColumn<int>("intervalle");
    QTest::addColumn<int>("duree");
    QTest::addColumn<bool>("metronome");
    QTest::addColumn<int>("periode");
    QTest::addColumn<int>("topsMetronome"); // 0: never
    QTest::addColumn<int>("topsAffichage");
    QTest::addColumn<int>("dureeApres");
    QTest::addColumn<bool>("metronomeApres");
    QTest::newRow("2000/500") << 2000 << 500 << true << 500 << 1 << 4 << 500 << true;
    QTest::newRow("500/2000") << 500 << 2000 << true << 500 << 4 << 1 << 2000 << true;
    QTest::newRow("1000/1000") << 1000 << 1000 << true << 1000 << 1 << 1 << 1000 << true;
    QTest::newRow("1000/300") << 1000 << 300 << true << 1000 << 1 << 1 << 1000 << true;
    QTest::newRow("1000/1500") << 1000 << 1500 << true << 1000 << 1 << 1 << 1000 << true;
    QTest::newRow("1500/0 switches off") << 1500 << 0 << true << 1500 << 0 << 1 << 0 << false;
    QTest::newRow("1500/500 off") << 1500 << 500 << false << 1500 << 0 << 1 << 500 << false;
}

void TestDeroulement::initialiser()
{
    QFETCH(int, intervalle);
    QFETCH(int, duree);
    QFETCH(bool, metronome);
    QFETCH(int, periode);
    QFETCH(int, topsMetronome);
    QFETCH(int, topsAffichage);
    QFETCH(int, dureeApres);
    QFETCH(bool, metronomeApres);
    Banc b;
    b.p.Intervalle = quint16(intervalle);
    b.p.DureeMetronome = quint16(duree);
    b.p.UseMetronome = metronome;
    // Initialiser also writes back into the settings, which is why the duration and the metronome
    // switch are read again from p further down.
    b.e.Initialiser();
    QCOMPARE(b.e.PeriodeMinuterie(), periode);
    QCOMPARE(b.e.DefaultNbTopsAffichage, topsAffichage);
    QCOMPARE(b.e.NbTopsAffichage, topsAffichage);
    // A row with 0 has no metronome, so its tick counts carry no meaning and are not compared.
    if (topsMetronome) {
        QCOMPARE(b.e.DefaultNbTopsMetronome, topsMetronome);
        QCOMPARE(b.e.NbTopsMetronome, topsMetronome);
    }
    QCOMPARE(int(b.p.DureeMetronome), dureeApres);
    QCOMPARE(b.p.UseMetronome, metronomeApres);
    // Both ends of the note range count: 46 - 28 + 1 gives 19 possible numbers.
    QCOMPARE(int(b.e.Eventail), 46 - 28 + 1);
}

// The first tick of a session both sounds and draws; the counters then space out the rest. With
// 2000/500 the displays fall on ticks 0, 4 and 8, so nine entries show two full cycles and the
// start of a third.
void TestDeroulement::deroulementDUneSeance_data()
{
    QTest::addColumn<int>("intervalle");
    QTest::addColumn<int>("duree");
    QTest::addColumn<bool>("metronome");
    QTest::addColumn<QStringList>("trace");
    QTest::newRow("display every 4 ticks of the metronome")
            << 2000 << 500 << true << QStringList{"SA", "S", "S", "S", "SA", "S", "S", "S", "SA"};
    QTest::newRow("metronome every 4 displays")
            << 500 << 2000 << true << QStringList{"SA", "A", "A", "A", "SA", "A", "A", "A", "SA"};
    QTest::newRow("metronome off") << 1000 << 1000 << false << QStringList{"A", "A", "A"};
}

void TestDeroulement::deroulementDUneSeance()
{
    QFETCH(int, intervalle);
    QFETCH(int, duree);
    QFETCH(bool, metronome);
    QFETCH(QStringList, trace);
    Banc b;
    b.p.Intervalle = quint16(intervalle);
    b.p.DureeMetronome = quint16(duree);
    b.p.UseMetronome = metronome;
    b.p.fPathToSoundFile = QStringLiteral("/tmp/tic.wav");
    b.e.Initialiser();
    b.e.Demarrer();
    // The length of the expected trace sets how many ticks are run, so a row can be lengthened
    // without touching the test.
    QCOMPARE(Deroulement(b, int(trace.size())), trace);
    if (metronome)
        QCOMPARE(b.son.joues.first(), QStringLiteral("/tmp/tic.wav"));
}

void TestDeroulement::lecteurEnPanneNEmpechePasLesAffichages_data()
{
    QTest::addColumn<int>("intervalle");
    QTest::addColumn<int>("duree");
    QTest::addColumn<QStringList>("trace");
    // A failing metronome tick is reported, and its display is drawn all the same.
    QTest::newRow("display every 4 ticks of the metronome")
            << 2000 << 500 << QStringList{"SA", "S", "S", "S", "SA", "S"};
    QTest::newRow("metronome every 4 displays")
            << 500 << 2000 << QStringList{"SA", "A", "A", "A", "SA", "A"};
    QTest::newRow("both every tick, as by default")
            << 1000 << 1000 << QStringList{"SA", "SA", "SA"};
}

// The metronome switch is left at its default, on, since every row expects sounds. The traces
// follow the same rhythm as with a working player: a failure must neither stop the session nor
// shift the counters.
void TestDeroulement::lecteurEnPanneNEmpechePasLesAffichages()
{
    QFETCH(int, intervalle);
    QFETCH(int, duree);
    QFETCH(QStringList, trace);
    Banc b;
    b.son.echoue = true;
    b.p.Intervalle = quint16(intervalle);
    b.p.DureeMetronome = quint16(duree);
    b.e.Initialiser();
    b.e.Demarrer();
    QCOMPARE(Deroulement(b, int(trace.size())), trace);
}

// At level 100 with the sol clef, the corner of the clef lands at (90, 78). The staff is 70 pixels
// long: 20 for the clef, 25 to the single note and 25 more to the bar line, hence columns 90 to
// 160 included.
void TestDeroulement::geometrieDUnAffichage()
{
    Banc b;
    b.p.UseMetronome = false;
    // Initialiser puts the level's own pictures in the holders, so the blue one has to be set
    // after it. It keeps the width of 20 on which the layout was computed.
    b.e.Initialiser();
    // A clef picture that shows its own corner.
    *b.e.images.ImageCle = ImageUnie(20, 55, QColor(0, 0, 255));
    b.e.Demarrer();
    b.e.DessinerAffichage();
    const QImage &s = b.e.Surface();
    QCOMPARE(s.size(), QSize(1920, 301));
    QCOMPARE(s.pixelColor(90, 78), QColor(0, 0, 255));
    QCOMPARE(s.pixelColor(89, 78), QColor(Qt::white));
    QCOMPARE(s.pixelColor(90, 77), QColor(Qt::white));
    QCOMPARE(int(b.e.LongueurLigne), 70);
    for (int y : {120, 112, 104, 96, 88}) {
        QVERIFY2(LigneNoire(s, y, 90, 160), qPrintable(QString::number(y)));
        QCOMPARE(s.pixelColor(161, y), QColor(Qt::white));
    }
    // The lines are drawn over the clef.
    QCOMPARE(s.pixelColor(95, 104), QColor(Qt::black));
}

// Rows go from the bottom line upwards, one spacing apart: at 150 the spacing is 12, so 130, 118,
// 106, 94, 82.
void TestDeroulement::lignesDeLaPortee_data()
{
    QTest::addColumn<int>("zoom");
    QTest::addColumn<QList<int>>("rangees");
    QTest::newRow("100") << 100 << QList<int>{120, 112, 104, 96, 88};
    QTest::newRow("150") << 150 << QList<int>{130, 118, 106, 94, 82};
    QTest::newRow("200") << 200 << QList<int>{150, 134, 118, 102, 86};
}

void TestDeroulement::lignesDeLaPortee()
{
    QFETCH(int, zoom);
    QFETCH(QList<int>, rangees);
    Banc b;
    b.p.Zoom = quint16(zoom);
    b.p.AffNomNotes = false;
    b.e.Initialiser();
    b.e.Demarrer();
    b.e.DessinerAffichage();
    // Right of the clef and of the note's slot, only the staff lines are black.
    const int x = b.e.geo.OrigineGauche + b.e.geo.LargeurCle + 2;
    // Every row of the column is scanned, so a line that is missing, doubled or two pixels thick
    // changes the list. The scan runs downwards, hence the sort of the expected rows before
    // comparing.
    QList<int> noires;
    for (int y = 0; y < b.e.Surface().height(); ++y) {
        if (b.e.Surface().pixelColor(x, y) == QColor(Qt::black))
            noires << y;
    }
    std::sort(rangees.begin(), rangees.end());
    QCOMPARE(noires, rangees);
}

// Starts at two bars, because a display of a single bar has none to carry over.
void TestDeroulement::lectureDecalee_data()
{
    QTest::addColumn<int>("mesures");
    QTest::newRow("two bars") << 2;
    QTest::newRow("three bars") << 3;
    QTest::newRow("four bars") << 4;
}

// Compares pixels of consecutive displays, five pairs in a row, so that the carry-over is also
// checked on bars that were themselves carried over.
void TestDeroulement::lectureDecalee()
{
    QFETCH(int, mesures);
    Banc b;
    b.p.MonTypeDeNotes = TypeDeNote::toutes;
    b.p.AffSilences = true;
    b.p.LectureDecallee = true;
    b.p.NbMesuresParAff = quint16(mesures);
    b.p.AffNomNotes = false;
    b.e.Initialiser();
    b.e.Demarrer();
    for (int affichage = 0; affichage < 5; ++affichage) {
        b.e.DessinerAffichage();
        // A deep copy is needed here, as the next display is drawn on the same surface. The memory
        // and the line length must also be read before that second call.
        const QImage avant = b.e.Surface().copy();
        // After the carry-over the memory holds bars 2 onwards of this display.
        const int dist = b.e.geo.Separation - 5;
        int repris = 0;
        for (int k = 0; k < mesures - 1; ++k)
            repris += (b.e.memoire.globalMemoQte[k] + 1) * dist;
        const int premiere = b.e.LongueurLigne - b.e.geo.LargeurCle - repris;
        const int debut = b.e.geo.OrigineGauche + b.e.geo.LargeurCle;

        b.e.DessinerAffichage();
        const QImage &apres = b.e.Surface();
        // The next display begins with those bars, pixel for pixel; only its last bar is new.
        const QRect ancien(debut + premiere + 1, 0, repris, avant.height());
        const QRect nouveau(debut + 1, 0, repris, avant.height());
        QCOMPARE(apres.copy(nouveau), avant.copy(ancien));
    }
}

// With the default single bar, carrying over leaves an empty memory, and the first display still
// clears the JustLaunched flag.
void TestDeroulement::lectureDecaleeUneMesure()
{
    Banc b;
    b.p.MonTypeDeNotes = TypeDeNote::toutes;
    b.p.LectureDecallee = true;
    b.e.Initialiser();
    b.e.Demarrer();
    b.e.DessinerAffichage();
    QCOMPARE(int(b.e.memoire.globalNbn), 0);
    QVERIFY(!b.e.JustLaunched);
}

// The generator's count of draws tells how many bars were composed. The first display composes 3,
// the second keeps two and composes 1, which makes 4. After Demarrer nothing may be kept, so the
// next display composes 3 again and the count reaches 7.
void TestDeroulement::nouveauDepartRecomposeTout()
{
    // One quarter per bar: every composed bar draws exactly one pitch.
    Parametres p;
    p.LectureDecallee = true;
    p.NbMesuresParAff = 3;
    GenerateurScripte generateur;
    Exercice e(p, generateur);
    e.setTailleImage(1920, 301);
    e.Initialiser();
    e.Demarrer();
    e.DessinerAffichage();
    QCOMPARE(generateur.tirages, 3);
    e.DessinerAffichage();
    QCOMPARE(generateur.tirages, 4);
    e.Demarrer();
    e.DessinerAffichage();
    QCOMPARE(generateur.tirages, 7);
}

// Without carry-over, entries must not pile up from one display to the next. Twenty displays of
// dense bars are drawn, and the bound is checked after each, not just at the end.
void TestDeroulement::memoireBorneeSansLectureDecalee()
{
    Banc b;
    b.p.MonTypeDeNotes = TypeDeNote::doublecroche;
    b.p.NbNotesParmesure = 4;
    b.p.NbMesuresParAff = 4;
    b.e.Initialiser();
    b.e.Demarrer();
    for (int affichage = 0; affichage < 20; ++affichage) {
        b.e.DessinerAffichage();
        QVERIFY(b.e.memoire.globalNbn <= MemoireAffichage::Capacite);
    }
}

void TestDeroulement::elargissementDeLImage()
{
    Banc b;
    // Replaces the bench's 1920. One bar ends at 160, and with a right margin of 90 that makes
    // 250, which still fits in 300.
    b.e.setTailleImage(300, 301);
    b.e.Initialiser();
    b.e.Demarrer();
    b.e.DessinerAffichage();
    QCOMPARE(b.e.LargeurImage(), 300);

    // Four bars of four quarters: lines end at 90 + 20 + 4 × 125 = 610, past the edge.
    b.p.NbMesuresParAff = 4;
    b.p.NbNotesParmesure = 4;
    b.e.DessinerAffichage();
    // The image takes the same margin of 90 on both sides of a staff of 20 + 4 × 125 = 520, that
    // is 700. The new settings take effect at the next display, without another Initialiser.
    QCOMPARE(b.e.LargeurImage(), 2 * 90 + 520);
    QVERIFY(LigneNoire(b.e.Surface(), 120, 90, 610));

    // Never narrowed again.
    b.p.NbMesuresParAff = 1;
    b.e.DessinerAffichage();
    QCOMPARE(b.e.LargeurImage(), 700);
}

// The class lives in a .cpp file, so the moc output has to be included below for its Q_OBJECT code
// to be compiled.
QTEST_MAIN(TestDeroulement)
#include "tst_deroulement.moc"
