/*
 * Drives the real main window, its options dialog and its message boxes from inside one test
 * process, with ticks, clicks and keys made by hand. Showing the window activates it: it lays
 * itself out, reads its settings and decides whether the metronome can play. The tests then start
 * and stop the exercise through the button's slot or the keyboard, call the tick handler directly
 * instead of waiting for the timer, and read the result from the window's state and from pixels of
 * the staff. Where a call blocks in an event loop of its own, a zero timer is armed beforehand to
 * act inside that loop. Each test gets a fresh home folder, so settings saved by one are not seen
 * by the next.
 */
#include "app/portelecteurfrm.h"
#include "app/programme.h"
#include "commun/factices.h"
#include "settings/registre.h"
#include "settings/stockage.h"
#include "ui/portelecteuropt.h"
#include "ui/presentateur.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

namespace {

// Finds the button by its object name anywhere below the window. An unknown name gives null, and
// the tests use the result unchecked, so these names must follow those set in the window.
QPushButton *Bouton(TPortelecteurForm &f, const char *nom)
{
    return f.findChild<QPushButton *>(QString::fromLatin1(nom));
}

// Menu entries are looked up as actions, not widgets, so their state can be read and they can be
// triggered without opening a menu.
QAction *Action(TPortelecteurForm &f, const char *nom)
{
    return f.findChild<QAction *>(QString::fromLatin1(nom));
}

} // namespace

class TestFenetre : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls init and cleanup by name around every test, and around each data row of a
    // test, so rows do not share a home either.
    void init();
    void cleanup();
    void disposition_data();
    void disposition();
    void identiteDeLApplication();
    void defautsAvecUnMagasinVide();
    void metronomeSelonLeFichierSon_data();
    void metronomeSelonLeFichierSon();
    void activationUneSeuleFois();
    void lancerEtStopper();
    void legendeInconnueCompteCommeArrete();
    void ctrlTPartoutDansLaFenetre();
    void erreurDeSonUneSeuleBoiteNonModale();
    void messagesEnTexteSimple_data();
    void messagesEnTexteSimple();
    void entreePresseLeBoutonQuiALeFocus_data();
    void entreePresseLeBoutonQuiALeFocus();
    void parametresAnnules();
    void parametresConfirmesEnregistres();
    void troncCommunDeuxFois();
    void quitter_data();
    void quitter();

private:
    // Destroying the object deletes the folder with all its contents.
    std::unique_ptr<QTemporaryDir> m_dossier;
};

void TestFenetre::init()
{
    // A home and a configuration folder of our own: nothing of the real user is read or written.
    m_dossier = std::make_unique<QTemporaryDir>();
    // These must be set before a test builds its window or saves a setting, since the settings'
    // path and the sound file's path are expected under this folder.
    qputenv("HOME", m_dossier->path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (m_dossier->path() + QStringLiteral("/config")).toUtf8());
}

void TestFenetre::cleanup()
{
    // The windows are locals of the test functions, or delete themselves on closing, so they are
    // gone by the time the folder is.
    m_dossier.reset();
}

void TestFenetre::disposition_data()
{
    QTest::addColumn<QSize>("ecran");
    QTest::addColumn<QRect>("fenetre");
    // The window is centred in height and as wide as the screen: (1080 - 376) / 2 = 352.
    QTest::newRow("1920 × 1080") << QSize(1920, 1080) << QRect(0, 352, 1920, 376);
    // (300 - 376) / 2 = -38: the top goes above the screen rather than being clamped to 0, and the
    // height stays 376.
    QTest::newRow("screen lower than the window") << QSize(1024, 300) << QRect(0, -38, 1024, 376);
    // (601 - 376) / 2 = 112.5, which becomes 112.
    QTest::newRow("odd difference truncates") << QSize(800, 601) << QRect(0, 112, 800, 376);
}

void TestFenetre::disposition()
{
    QFETCH(QSize, ecran);
    QFETCH(QRect, fenetre);
    const Disposition d = DispositionALActivation(ecran);
    QCOMPARE(d.fenetre, fenetre);
    // Neither the buttons' top nor the picture's height follows the screen. The picture fills rows
    // 0 to 300, which leaves five free rows above the buttons at 306.
    QCOMPARE(d.hautBoutons, 306);
    QCOMPARE(d.image, QRect(0, 0, ecran.width(), 301));
}

void TestFenetre::identiteDeLApplication()
{
    // Desktops join the windows to the menu entry by these two names.
    PreparerApplication(*qApp);
    QCOMPARE(QGuiApplication::desktopFileName(), QStringLiteral("org.example.Portelecteur"));
    QCOMPARE(QGuiApplication::applicationName(), QStringLiteral("Portelecteur"));
}

void TestFenetre::defautsAvecUnMagasinVide()
{
    TPortelecteurForm f;
    f.show();
    const Parametres &p = f.parametres();
    // The folder goes in with its trailing slash, so that the expected sound path below matches
    // the window's own character for character.
    const Parametres attendu = ParametresParDefaut(m_dossier->path() + QLatin1Char('/'));
    QCOMPARE(p.Intervalle, attendu.Intervalle);
    QCOMPARE(p.NoteBasse, attendu.NoteBasse);
    QCOMPARE(p.NoteHaute, attendu.NoteHaute);
    QCOMPARE(p.MonTypeDeNotes, attendu.MonTypeDeNotes);
    QCOMPARE(p.Zoom, attendu.Zoom);
    QCOMPARE(p.fPathToSoundFile, attendu.fPathToSoundFile);
    // No sound file in this home: the metronome is off for the run.
    QCOMPARE(p.UseMetronome, false);
    // The timer already holds the interval before any start, but does not run.
    QCOMPARE(f.Timer1().interval(), 1000);
    QVERIFY(!f.Timer1().isActive());
    QCOMPARE(f.exercice().geo.PosiLigneDuBas, qint16(120));
    QCOMPARE(Bouton(f, "btLancer")->text(), QStringLiteral("Lancer"));
    QCOMPARE(Bouton(f, "btLancer")->y(), 306);
    QCOMPARE(f.findChild<QWidget *>(QStringLiteral("Image1"))->height(), 301);
}

void TestFenetre::metronomeSelonLeFichierSon_data()
{
    QTest::addColumn<QString>("sorte");
    QTest::addColumn<bool>("metronome");
    // The names in the first column steer the set-up in the test: "lien" makes a link and its
    // target, "lien mort" the link alone.
    QTest::newRow("file present") << "fichier" << true;
    QTest::newRow("link to a present file") << "lien" << true;
    QTest::newRow("dangling link") << "lien mort" << false;
    QTest::newRow("missing") << "absent" << false;
    QTest::newRow("a folder of that name") << "dossier" << false;
}

void TestFenetre::metronomeSelonLeFichierSon()
{
    QFETCH(QString, sorte);
    QFETCH(bool, metronome);
    const QString dossier = m_dossier->path() + QStringLiteral("/.Portelecteur");
    QVERIFY(QDir().mkpath(dossier));
    const QString son = dossier + QStringLiteral("/SonMetronome0.wav");
    const QString cible = m_dossier->path() + QStringLiteral("/tic.wav");
    if (sorte == QLatin1String("fichier") || sorte == QLatin1String("lien")) {
        // Opening for writing is enough to create the file, and it stays empty: the check at
        // activation looks at the presence of a file, not at its sound. For a link, it is the
        // target that is created here.
        QFile f(sorte == QLatin1String("fichier") ? son : cible);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    // Matches "lien" and "lien mort" alike. In the second case nothing created the target, so the
    // link dangles.
    if (sorte.startsWith(QLatin1String("lien")))
        QVERIFY(QFile::link(cible, son));
    // Something exists at the path, but it is not a file, so testing mere existence would wrongly
    // turn the metronome on.
    if (sorte == QLatin1String("dossier"))
        QVERIFY(QDir().mkpath(son));

    TPortelecteurForm f;
    f.show();
    QCOMPARE(f.parametres().UseMetronome, metronome);
}

void TestFenetre::activationUneSeuleFois()
{
    TPortelecteurForm f;
    f.show();
    QCOMPARE(f.parametres().Intervalle, quint16(1000));
    // Settings that appear afterwards are not read again: activation happens once in a run.
    Parametres autres = f.parametres();
    // Written to the store only; the window's own copy keeps 1000. If a later activation read the
    // store again, the interval would become 2000.
    autres.Intervalle = 2000;
    QVERIFY(StoreInRegistry(autres, nullptr));
    f.hide();
    f.show();
    QEvent activation(QEvent::WindowActivate);
    // sendEvent delivers at once, so its effect would be visible in the next line. Together with
    // the second show, it tries both ways an activation could be repeated.
    QCoreApplication::sendEvent(&f, &activation);
    QCOMPARE(f.parametres().Intervalle, quint16(1000));
}

void TestFenetre::lancerEtStopper()
{
    TPortelecteurForm f;
    f.show();
    QPushButton *lancer = Bouton(f, "btLancer");
    QTest::mouseClick(lancer, Qt::LeftButton);
    QCOMPARE(lancer->text(), QStringLiteral("Stopper"));
    QVERIFY(Bouton(f, "BtQuitter")->isHidden());
    QVERIFY(!Action(f, "MenuParams")->isEnabled());
    QVERIFY(!Action(f, "MenuApropos")->isEnabled());
    // The button is hidden during the exercise, but the menu entry stays usable, so the program
    // can still be left.
    QVERIFY(Action(f, "MenuQuitter")->isEnabled());
    QVERIFY(f.Timer1().isActive());
    // Qt's default coarse timer may be off by 5 %, which is 50 ms at an interval of 1000, enough
    // to disturb a steady pace.
    QCOMPARE(f.Timer1().timerType(), Qt::PreciseTimer);

    // Nothing is drawn before the first tick; that tick draws the first display.
    f.Timer1Timer();
    // Row 120 is the bottom line of the staff at the default zoom, so a black pixel there shows
    // that the staff was drawn.
    QCOMPARE(f.exercice().Surface().pixelColor(100, 120), QColor(Qt::black));

    QTest::mouseClick(lancer, Qt::LeftButton);
    QCOMPARE(lancer->text(), QStringLiteral("Lancer"));
    QVERIFY(!Bouton(f, "BtQuitter")->isHidden());
    QVERIFY(Action(f, "MenuParams")->isEnabled());
    QVERIFY(Action(f, "MenuApropos")->isEnabled());
    QVERIFY(!f.Timer1().isActive());
    // The last display stays.
    QCOMPARE(f.exercice().Surface().pixelColor(100, 120), QColor(Qt::black));
}

void TestFenetre::legendeInconnueCompteCommeArrete()
{
    TPortelecteurForm f;
    f.show();
    // The caption is neither « Lancer » nor « Stopper ». The click must then start the exercise
    // and put the caption right.
    Bouton(f, "btLancer")->setText(QStringLiteral("Autre chose"));
    f.btLancerClick();
    QVERIFY(f.Timer1().isActive());
    QCOMPARE(Bouton(f, "btLancer")->text(), QStringLiteral("Stopper"));
}

void TestFenetre::ctrlTPartoutDansLaFenetre()
{
    TPortelecteurForm f;
    f.show();
    // Shortcuts and keyboard focus only work in the active window, so the test waits for it before
    // sending keys.
    QApplication::setActiveWindow(&f);
    QVERIFY(QTest::qWaitForWindowActive(&f));
    QPushButton *lancer = Bouton(f, "btLancer");
    // After a click the button holds the focus; Ctrl+T must still reach the window.
    QTest::mouseClick(lancer, Qt::LeftButton);
    lancer->setFocus();
    QVERIFY(f.Timer1().isActive());
    // The shortcut toggles: sent to the button it stops the running exercise, then sent to the
    // window itself it starts it again.
    QTest::keyClick(lancer, Qt::Key_T, Qt::ControlModifier);
    QVERIFY(!f.Timer1().isActive());
    QTest::keyClick(&f, Qt::Key_T, Qt::ControlModifier);
    QVERIFY(f.Timer1().isActive());
}

void TestFenetre::erreurDeSonUneSeuleBoiteNonModale()
{
    TPortelecteurForm f;
    LecteurFactice son;
    son.echoue = true;
    f.setLecteur(&son);
    f.show();
    // Set after show, because activation turns the metronome off when the home holds no sound
    // file. The exercise is then prepared again to take it into account.
    f.parametres().UseMetronome = true;
    f.exercice().Initialiser();
    f.btLancerClick();
    for (int tick = 0; tick < 3; ++tick)
        f.Timer1Timer();
    // The player is tried again at each tick, although only the first failure opens a box.
    QCOMPARE(son.joues.size(), 3);
    QList<QMessageBox *> boites;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        // The box is not modal, so it has to be searched for among the top-level windows;
        // activeModalWidget would not return it.
        if (auto *b = qobject_cast<QMessageBox *>(w); b && b->isVisible())
            boites << b;
    }
    QCOMPARE(boites.size(), 1);
    QCOMPARE(boites.first()->text(),
             QStringLiteral("The play command  does not work on your system"));
    QVERIFY(!boites.first()->isModal());
    // The exercise can still be stopped while the box is open.
    QTest::mouseClick(Bouton(f, "btLancer"), Qt::LeftButton);
    QVERIFY(!f.Timer1().isActive());
    // The tests that look for visible boxes share this process, so none may be left open.
    boites.first()->close();
}

void TestFenetre::messagesEnTexteSimple_data()
{
    QTest::addColumn<QString>("chemin");
    QTest::newRow("bold markup") << "/home/eleve/sons/<b>gras</b>.wav";
    // Read as markup, this one makes Qt read /dev/zero for a picture until memory runs out.
    QTest::newRow("endless picture") << "/home/eleve/sons/<img src=/dev/zero>.wav";
}

void TestFenetre::messagesEnTexteSimple()
{
    QFETCH(QString, chemin);
    // The path is put into a message of the kind a failing player gives, so that any markup in it
    // reaches the box unaltered.
    const QString message
            = QStringLiteral("Playstyle=paASync: Unable to play %1 Message:x").arg(chemin);

    // The metronome's error box.
    TPortelecteurForm f;
    LecteurFactice son;
    son.echoue = true;
    son.message = message;
    f.setLecteur(&son);
    f.show();
    f.parametres().UseMetronome = true;
    f.exercice().Initialiser();
    f.btLancerClick();
    f.Timer1Timer();
    QMessageBox *boite = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *b = qobject_cast<QMessageBox *>(w); b && b->isVisible())
            boite = b;
    }
    QVERIFY(boite);
    // The text alone proves nothing, since text() returns the raw string whatever the format. The
    // format decides whether tags are interpreted.
    QCOMPARE(boite->textFormat(), Qt::PlainText);
    QCOMPARE(boite->text(), message);
    boite->close();

    // The one-button messages of the options dialog and of a failed save.
    Qt::TextFormat format = Qt::AutoText;
    QString affiche;
    // Armed before the call below, which blocks until its box is closed; the timer fires inside
    // that modal loop. The format starts as AutoText and the text empty, so a box that is not
    // found fails the comparisons.
    QTimer::singleShot(0, [&] {
        if (auto *b = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            format = b->textFormat();
            affiche = b->text();
            b->close();
        }
    });
    PresentateurParDefaut().Afficher(&f, message);
    QCOMPARE(format, Qt::PlainText);
    QCOMPARE(affiche, message);
}

void TestFenetre::entreePresseLeBoutonQuiALeFocus_data()
{
    QTest::addColumn<QString>("focus"); // the button that has it, or "" for none
    QTest::addColumn<int>("touche");
    QTest::addColumn<QString>("attendu");
    QTest::newRow("Return on Lancer starts") << "btLancer" << int(Qt::Key_Return) << "lance";
    QTest::newRow("keypad Enter on Lancer") << "btLancer" << int(Qt::Key_Enter) << "lance";
    QTest::newRow("Return on Quitter quits") << "BtQuitter" << int(Qt::Key_Return) << "ferme";
    // With the focus on the window itself, the key goes to the default button.
    QTest::newRow("no button: the default one, Quitter") << "" << int(Qt::Key_Return) << "ferme";
    QTest::newRow("no button, keypad Enter") << "" << int(Qt::Key_Enter) << "ferme";
}

void TestFenetre::entreePresseLeBoutonQuiALeFocus()
{
    QFETCH(QString, focus);
    QFETCH(int, touche);
    QFETCH(QString, attendu);
    TPortelecteurForm f;
    f.show();
    QApplication::setActiveWindow(&f);
    QVERIFY(QTest::qWaitForWindowActive(&f));
    QWidget *cible = &f;
    if (focus.isEmpty()) {
        f.setFocus();
    } else {
        cible = f.findChild<QPushButton *>(focus);
        cible->setFocus();
    }
    QCOMPARE(QApplication::focusWidget(), cible);
    // A real keypad Enter carries this modifier, so the simulated key does too.
    const auto modificateur = touche == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier;
    QTest::keyClick(cible, Qt::Key(touche), modificateur);
    // Both states are checked in every row: "lance" means timer running and window visible,
    // "ferme" means timer stopped and window closed.
    QCOMPARE(f.Timer1().isActive(), attendu == QLatin1String("lance"));
    QCOMPARE(f.isVisible(), attendu != QLatin1String("ferme"));
}

void TestFenetre::parametresAnnules()
{
    TPortelecteurForm f;
    TPortelecteurOptions *options = CreerOptions(f);
    f.show();
    // One display is drawn and the exercise stopped, so that there is a black staff line for the
    // later pixel check to find erased.
    f.btLancerClick();
    f.Timer1Timer();
    f.btLancerClick();
    const Parametres avant = f.parametres();
    // Runs once the options dialog has entered its own loop, which MenuParamsClick does not leave
    // before the dialog closes.
    QTimer::singleShot(0, options, [options] {
        QTest::mouseClick(options->findChild<QPushButton *>(QStringLiteral("BtAnnuler")),
                          Qt::LeftButton);
    });
    f.MenuParamsClick();
    QCOMPARE(f.parametres().Intervalle, avant.Intervalle);
    QCOMPARE(Bouton(f, "btLancer")->text(), QStringLiteral("Lancer"));
    QVERIFY(!f.Timer1().isActive());
    const QImage &s = f.exercice().Surface();
    // Black after the tick, white now: the display is cleared even when the dialog is cancelled.
    QCOMPARE(s.pixelColor(100, 120), QColor(Qt::white));
    QVERIFY(!QFile::exists(CheminDesReglages()));
}

void TestFenetre::parametresConfirmesEnregistres()
{
    TPortelecteurForm f;
    TPortelecteurOptions *options = CreerOptions(f);
    f.show();
    QTimer::singleShot(0, options, [options] {
        auto *intervalle = options->findChild<QLineEdit *>(QStringLiteral("txtIntervalle"));
        intervalle->setText(QStringLiteral("2000"));
        auto *zoom = options->findChild<QComboBox *>(QStringLiteral("cbZoom"));
        zoom->setCurrentText(QStringLiteral("200"));
        QTest::mouseClick(options->findChild<QPushButton *>(QStringLiteral("btOk")),
                          Qt::LeftButton);
    });
    f.MenuParamsClick();
    QCOMPARE(f.parametres().Intervalle, quint16(2000));
    // The store holds the confirmed set, and the exercise is prepared with it.
    QSettings reglages(CheminDesReglages(), QSettings::IniFormat);
    // Read through a separate QSettings object, so the value comes from the store and not from the
    // window's memory.
    QCOMPARE(reglages.value(QStringLiteral("Software/Portelecteur/Intervalle")).toInt(), 2000);
    QCOMPARE(f.Timer1().interval(), 2000);
    // The bottom line moves from 120 at the default zoom to 150 at 200, which shows that the
    // geometry was computed again.
    QCOMPARE(f.exercice().geo.PosiLigneDuBas, qint16(150));
}

void TestFenetre::troncCommunDeuxFois()
{
    TPortelecteurForm f;
    f.show();
    QVERIFY(f.exercice().images.ImageCle);
    // Releases the pictures. It is called twice because quitting may pass here more than once, and
    // the second call must find nothing left to do.
    f.TroncCommunQuitter();
    QVERIFY(!f.exercice().images.ImageCle);
    QVERIFY(!f.exercice().images.ImageQuartSoupir);
    f.TroncCommunQuitter();
    // A late tick after the pictures are gone draws without them and does not crash.
    f.btLancerClick();
    f.Timer1Timer();
}

void TestFenetre::quitter_data()
{
    QTest::addColumn<QString>("facon");
    QTest::newRow("button") << "bouton";
    QTest::newRow("menu entry") << "menu";
    QTest::newRow("close box") << "fermeture";
}

void TestFenetre::quitter()
{
    QFETCH(QString, facon);
    // Allocated on the heap because closing deletes it; a local object would be destroyed a second
    // time at the end of the function.
    auto *f = new TPortelecteurForm;
    f->setAttribute(Qt::WA_DeleteOnClose);
    f->show();
    QTimer::singleShot(0, f, [f, facon] {
        if (facon == QLatin1String("bouton"))
            QTest::mouseClick(Bouton(*f, "BtQuitter"), Qt::LeftButton);
        else if (facon == QLatin1String("menu"))
            Action(*f, "MenuQuitter")->trigger();
        else
            f->close();
    });
    // Becomes null when the window is deleted, which makes the deletion checkable without touching
    // a dead pointer.
    QPointer<TPortelecteurForm> garde(f);
    // Closing the main window ends the event loop with status 0, and nothing is saved.
    QCOMPARE(QApplication::exec(), 0);
    QVERIFY(!garde);
    QVERIFY(!QFile::exists(CheminDesReglages()));
}

QTEST_MAIN(TestFenetre)
#include "tst_fenetre.moc"
