/*
 * Checks the layout in which the staff follows the window's size, first as a pure computation on
 * sizes, then in a real window. The setting is saved to the store before the window is built, and
 * the window takes it up when shown. Resizing must then redraw the same notes at another size,
 * without composing a new display or disturbing the pace. A last test keeps the fixed layout
 * unchanged when the setting is off.
 */
#include "app/portelecteurfrm.h"
#include "settings/extras.h"

#include <QLabel>
#include <QPushButton>
#include <QtTest>

namespace {

// Gives null when no child has this name and type; the callers use the result unchecked.
template<typename T>
T *Enfant(QObject &parent, const char *nom)
{
    return parent.findChild<T *>(QString::fromLatin1(nom));
}

QWidget *Image1(TPortelecteurForm &f)
{
    return Enfant<QWidget>(f, "Image1");
}

} // namespace

class TestFenetreAdaptee : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void dispositionAdaptee_data();
    void dispositionAdaptee();
    void laPorteeSuitLaFenetre();
    void unRedimensionnementNeComposeRien();
    void horsReglageLaDispositionDeToujours();

private:
    // To be called before the window is shown, as the tests do, since the window takes its layout
    // from the saved setting.
    void Activer(bool adaptee);
    std::unique_ptr<QTemporaryDir> m_dossier;
};

void TestFenetreAdaptee::init()
{
    m_dossier = std::make_unique<QTemporaryDir>();
    qputenv("HOME", m_dossier->path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (m_dossier->path() + QStringLiteral("/config")).toUtf8());
}

void TestFenetreAdaptee::cleanup()
{
    m_dossier.reset();
}

void TestFenetreAdaptee::Activer(bool adaptee)
{
    Extras e;
    e.PorteeAdaptee = adaptee;
    QVERIFY(EnregistrerExtras(e, nullptr));
}

void TestFenetreAdaptee::dispositionAdaptee_data()
{
    QTest::addColumn<QSize>("centrale");
    QTest::addColumn<bool>("uneRangee");
    QTest::newRow("1920 × 1040") << QSize(1920, 1040) << true;
    QTest::newRow("960 × 500, a scale factor of 2") << QSize(960, 500) << false;
    QTest::newRow("the minimum") << CentraleMinimaleAdaptee() << false;
    // Below the minimum, the layout is computed as for the minimum itself, and so overflows the
    // area given.
    QTest::newRow("400 × 200, below the minimum") << QSize(400, 200) << false;
    QTest::newRow("3840 × 2100") << QSize(3840, 2100) << true;
}

void TestFenetreAdaptee::dispositionAdaptee()
{
    QFETCH(QSize, centrale);
    QFETCH(bool, uneRangee);
    const DispositionAdaptee d = DisposerAdaptee(centrale);
    // The larger of the two sizes in each dimension: 400 × 200 becomes the minimum, while 3840 ×
    // 2100 stays as it is.
    const QRect tout(QPoint(0, 0), centrale.expandedTo(CentraleMinimaleAdaptee()));
    const QList<QRect> controles{d.lancer, d.notes, d.quitter, d.score};
    for (const QRect &r : controles) {
        QVERIFY(tout.contains(r));
        QVERIFY(r.height() >= 32);
        // Under the staff, never over it.
        QVERIFY(r.top() > d.image.bottom());
    }
    for (int i = 0; i < controles.size(); ++i) {
        // Starting at i + 1 compares each pair once, six pairs for the four controls.
        for (int j = i + 1; j < controles.size(); ++j)
            QVERIFY2(!controles[i].intersects(controles[j]),
                     qPrintable(QString("%1 %2").arg(i).arg(j)));
    }
    QCOMPARE(d.image.width(), tout.width());
    QVERIFY(d.image.height() >= 160);
    // The score shares the buttons' row when there is width enough, and otherwise goes to a row of
    // its own; equal tops tell which.
    QCOMPARE(d.score.top() == d.lancer.top(), uneRangee);
    QVERIFY(d.score.width() >= 500);
}

void TestFenetreAdaptee::laPorteeSuitLaFenetre()
{
    Activer(true);
    TPortelecteurForm f;
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    QVERIFY(f.exercice().PorteeAdaptee());
    QVERIFY(f.minimumWidth() >= CentraleMinimaleAdaptee().width());

    for (const QSize taille : {QSize(1200, 700), QSize(800, 400), QSize(1600, 1000)}) {
        f.resize(taille);
        // The window system may apply a resize later, so the size is polled until it arrives.
        QTRY_COMPARE(f.size(), taille);
        QWidget *image = Image1(f);
        QCOMPARE(image->width(), f.centralWidget()->width());
        // The surface is the control, in its device pixels.
        QCOMPARE(f.exercice().Surface().deviceIndependentSize().toSize(), image->size());
        // Every control whole inside the window.
        for (const char *nom : {"btLancer", "BtQuitter", "lblScore"}) {
            QWidget *w = Enfant<QWidget>(f, nom);
            QVERIFY2(f.centralWidget()->rect().contains(w->geometry()), nom);
        }
    }
    // Smaller than the minimum: the window keeps it.
    f.resize(400, 200);
    QTRY_VERIFY(f.width() >= CentraleMinimaleAdaptee().width());
    QTRY_VERIFY(f.centralWidget()->height() >= CentraleMinimaleAdaptee().height());
}

void TestFenetreAdaptee::unRedimensionnementNeComposeRien()
{
    Activer(true);
    TPortelecteurForm f;
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    f.parametres().NbMesuresParAff = 3;
    f.parametres().NbNotesParmesure = 4;
    // The exercise has to be prepared again for the two counts above to take effect.
    f.conduite().Preparer();
    f.resize(1000, 500);
    QTRY_COMPARE(f.size(), QSize(1000, 500));
    Enfant<QPushButton>(f, "btLancer")->click();
    QVERIFY(f.EnCours());
    // One display, and no other while the window is resized.
    f.Timer1().stop();
    // With the timer stopped, this call makes the one display of the test; a tick coming by itself
    // would compose other notes and spoil the comparison. The exercise still counts as running.
    f.Timer1Timer();
    const ContenuAffichage avant = f.exercice().contenu;
    // 3 measures of 4 notes.
    QCOMPARE(avant.nb, 12);
    // A deep copy, kept because the exercise draws its surface anew at each resize.
    const QImage premiere = f.exercice().Surface().copy();
    const QImage montree = Image1(f)->grab().toImage();
    // The control shows the staff: its five lines cross the middle of the clef's room.
    int sombres = 0;
    // Counts the dark pixels down one column, a twentieth of the width from the left: column 50
    // for a width of 1000. Each staff line adds at least one.
    for (int y = 0; y < montree.height(); ++y)
        sombres += qGray(montree.pixel(montree.width() / 20, y)) < 128;
    QVERIFY2(sombres >= 5, qPrintable(QString::number(sombres)));

    const int topsAvant = f.exercice().NbTopsAffichage;
    f.resize(1400, 800);
    QTRY_COMPARE(f.size(), QSize(1400, 800));
    // The pace goes on untouched.
    QCOMPARE(f.exercice().NbTopsAffichage, topsAvant);
    QVERIFY(f.EnCours());
    const ContenuAffichage apres = f.exercice().contenu;
    QCOMPARE(apres.nb, avant.nb);
    // Only the notes are compared: the positions and sizes in the entries are expected to change
    // with the window.
    for (int i = 0; i < avant.nb; ++i)
        QCOMPARE(apres.entrees[size_t(i)].note, avant.entrees[size_t(i)].note);
    QVERIFY(f.exercice().Surface().size() != premiere.size());
    // Bigger in the bigger window.
    QVERIFY(apres.entrees[0].tete.height() > avant.entrees[0].tete.height());
    // Back at the first size, the drawing must equal the first one exactly, so it depends on the
    // notes and the size alone and keeps no trace of the sizes in between.
    f.resize(1000, 500);
    QTRY_COMPARE(f.size(), QSize(1000, 500));
    QCOMPARE(f.exercice().Surface(), premiere);
    // What the control shows is the surface, pixel for pixel.
    QCOMPARE(Image1(f)->grab().toImage().convertToFormat(QImage::Format_RGB32),
             montree.convertToFormat(QImage::Format_RGB32));
    Enfant<QPushButton>(f, "btLancer")->click();
}

void TestFenetreAdaptee::horsReglageLaDispositionDeToujours()
{
    Activer(false);
    TPortelecteurForm f;
    f.show();
    QVERIFY(!f.exercice().PorteeAdaptee());
    QCOMPARE(Image1(f)->height(), 301);
    QCOMPARE(Enfant<QWidget>(f, "btLancer")->y(), 306);
    // 0 is Qt's value for no minimum set: the fixed layout lets the window shrink freely.
    QCOMPARE(f.minimumWidth(), 0);
    // A resize moves nothing.
    f.resize(900, 500);
    QTRY_COMPARE(f.size(), QSize(900, 500));
    QCOMPARE(Image1(f)->height(), 301);
    QCOMPARE(Enfant<QWidget>(f, "btLancer")->y(), 306);
    // Here the surface keeps one pixel per unit, whatever the screen's scale factor.
    QCOMPARE(f.exercice().Surface().devicePixelRatio(), 1.0);
}

QTEST_MAIN(TestFenetreAdaptee)
#include "tst_fenetreadaptee.moc"
