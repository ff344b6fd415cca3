#include "ui/aproposfrm.h"
#include "version.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

enum class Encre { Bordeaux, Vert, Noir };

// Anti-aliased edges blend into the grey background, so each ink is a family of pixels.
bool EstEncre(QRgb pixel, Encre encre)
{
    const int r = qRed(pixel), v = qGreen(pixel), b = qBlue(pixel);
    switch (encre) {
    case Encre::Bordeaux:
        return r - v > 60 && std::abs(v - b) < 20;
    case Encre::Vert:
        return v - r > 60 && v - b > 60;
    case Encre::Noir:
        return r < 90 && v < 90 && b < 90;
    }
    return false;
}

// Smallest rectangle holding every pixel of that ink inside `zone`.
QRect Etendue(const QImage &image, Encre encre, const QRect &zone)
{
    QRect etendue;
    const QRect dedans = zone & image.rect();
    for (int y = dedans.top(); y <= dedans.bottom(); ++y) {
        for (int x = dedans.left(); x <= dedans.right(); ++x) {
            if (EstEncre(image.pixel(x, y), encre))
                etendue |= QRect(x, y, 1, 1);
        }
    }
    return etendue;
}

QImage Rendu(TAproposfrm &boite)
{
    QImage image(boite.size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    boite.render(&image);
    return image;
}

} // namespace

class TestApropos : public QObject
{
    Q_OBJECT

private slots:
    void versionShowsThreeNumbersWithoutTheBuild();
    void windowHoldsPictureAndOkButton();
    void fiveLinesArePaintedAtTheirPlacesAndColours();
    void resizingRepaintsTheSamePlaces();
    void eachShowingLeavesNoWindowBehind_data();
    void eachShowingLeavesNoWindowBehind();
};

void TestApropos::versionShowsThreeNumbersWithoutTheBuild()
{
    QCOMPARE(Version::Construction, 2); // present in the version, yet never shown
    QCOMPARE(TexteVersion(), QStringLiteral("Version : 2.0.0"));
}

void TestApropos::windowHoldsPictureAndOkButton()
{
    TAproposfrm boite;
    QCOMPARE(boite.windowTitle(), QStringLiteral("A propos de ..."));
    QCOMPARE(boite.size(), QSize(492, 290));

    const auto *image = boite.findChild<QLabel *>(QStringLiteral("Image1"));
    QVERIFY(image);
    QCOMPARE(image->geometry(), QRect(11, 0, 100, 100));
    QVERIFY(!image->pixmap().isNull());
    QCOMPARE(image->pixmap().size(), QSize(100, 100));

    auto *ok = boite.findChild<QPushButton *>(QStringLiteral("BtOk"));
    QVERIFY(ok);
    QCOMPARE(ok->geometry(), QRect(376, 254, 86, 28));
    QCOMPARE(ok->text(), QStringLiteral("Ok"));
    // First in the tab order: the button takes the focus, so Enter closes the box.
    boite.show();
    QVERIFY(QTest::qWaitForWindowExposed(&boite));
    boite.activateWindow();
    QTRY_COMPARE(QApplication::focusWidget(), ok);
}

void TestApropos::fiveLinesArePaintedAtTheirPlacesAndColours()
{
    ChaineVersion = TexteVersion();
    TAproposfrm boite;
    const QImage image = Rendu(boite);
    // Right of and below the picture, whose staff and question mark are inked too.
    const QRect apresImage(112, 0, 492 - 112, 290);
    const QRect sousImage(0, 101, 492, 290 - 101);

    // The given (x, y) is the text's top-left corner: ink starts just right of and below it.
    const QRect nom = Etendue(image, Encre::Bordeaux, apresImage);
    QVERIFY2(nom.left() >= 115 && nom.left() <= 121, qPrintable(QString::number(nom.left())));
    QVERIFY2(nom.top() >= 25 && nom.top() <= 35, qPrintable(QString::number(nom.top())));
    QVERIFY(nom.bottom() < 65);
    QVERIFY(nom.width() > 120);

    const QRect description = Etendue(image, Encre::Noir, apresImage & QRect(0, 60, 492, 40));
    QVERIFY(description.left() >= 115 && description.left() <= 120);
    QVERIFY(description.top() >= 65 && description.top() <= 71);
    QVERIFY(description.width() > 250);

    const QRect auteur = Etendue(image, Encre::Vert, sousImage);
    QVERIFY(auteur.left() >= 50 && auteur.left() <= 55);
    QVERIFY(auteur.top() >= 105 && auteur.top() <= 112);
    QVERIFY(auteur.bottom() < 130);

    const QRect courriel = Etendue(image, Encre::Noir, QRect(0, 126, 492, 44));
    QVERIFY(courriel.left() >= 50 && courriel.left() <= 55);
    QVERIFY(courriel.top() >= 130 && courriel.top() <= 136);
    QVERIFY(courriel.bottom() < 175);

    const QRect version = Etendue(image, Encre::Noir, QRect(0, 170, 492, 80));
    QVERIFY(version.left() >= 30 && version.left() <= 35);
    QVERIFY(version.top() >= 175 && version.top() <= 182);
    QVERIFY(version.width() > 300);

    // 24, 18, 12 and 10 points: the name is the tallest, the description the smallest.
    QVERIFY(nom.height() > version.height());
    QVERIFY(version.height() > auteur.height());
    QVERIFY(auteur.height() > description.height());

    // No ink left of the margins, nor above the name.
    QVERIFY(Etendue(image, Encre::Noir, QRect(0, 101, 30, 150)).isNull());
    QVERIFY(Etendue(image, Encre::Noir, QRect(112, 0, 380, 25)).isNull());
    QVERIFY(Etendue(image, Encre::Bordeaux, sousImage).isNull());
    QVERIFY(Etendue(image, Encre::Vert, QRect(112, 0, 380, 105)).isNull());
}

void TestApropos::resizingRepaintsTheSamePlaces()
{
    ChaineVersion = TexteVersion();
    TAproposfrm boite;
    const QImage avant = Rendu(boite);
    boite.resize(700, 420);
    const QImage apres = Rendu(boite).copy(avant.rect());
    QCOMPARE(apres, avant);
}

void TestApropos::eachShowingLeavesNoWindowBehind_data()
{
    QTest::addColumn<std::function<void(TAproposfrm *)>>("fermer");

    QTest::newRow("Ok button") << std::function<void(TAproposfrm *)>([](TAproposfrm *boite) {
        boite->findChild<QPushButton *>(QStringLiteral("BtOk"))->click();
    });
    QTest::newRow("close box") << std::function<void(TAproposfrm *)>(
            [](TAproposfrm *boite) { boite->close(); });
    QTest::newRow("Escape key") << std::function<void(TAproposfrm *)>(
            [](TAproposfrm *boite) { QTest::keyClick(boite, Qt::Key_Escape); });
}

void TestApropos::eachShowingLeavesNoWindowBehind()
{
    QFETCH(std::function<void(TAproposfrm *)>, fermer);

    QWidget fenetre; // stands for the main window, where the program lays it out
    fenetre.setGeometry(0, 352, 1920, 376);
    fenetre.show();
    const qsizetype widgetsAvant = QApplication::allWidgets().size();

    for (int fois = 0; fois < 2; ++fois) {
        QPointer<TAproposfrm> vue;
        bool fenetreBloquee = false;
        QPoint position;
        QTimer::singleShot(0, [&] {
            vue = qobject_cast<TAproposfrm *>(QApplication::activeModalWidget());
            fenetreBloquee = vue && vue->isVisible() && vue->parentWidget() == &fenetre;
            position = vue ? vue->pos() : QPoint();
            if (vue)
                fermer(vue);
        });
        // Should the box not be found, it still must not hang the test.
        QTimer garde;
        garde.setSingleShot(true);
        connect(&garde, &QTimer::timeout, [] {
            if (auto *boite = QApplication::activeModalWidget())
                boite->close();
        });
        garde.start(10000);

        MontrerApropos(&fenetre);

        QVERIFY(fenetreBloquee);
        // At its own place on the screen, not centred on the main window.
        QCOMPARE(position, QPoint(422, 184));
        QCOMPARE(ChaineVersion, QStringLiteral("Version : 2.0.0"));
        // Freed already, with no event loop run after the showing.
        QVERIFY(vue.isNull());
        QVERIFY(fenetre.findChildren<TAproposfrm *>().isEmpty());
        QCOMPARE(QApplication::allWidgets().size(), widgetsAvant);
    }
}

QTEST_MAIN(TestApropos)
#include "tst_apropos.moc"
