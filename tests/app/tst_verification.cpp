/*
 * Drives a real exercise window through key clicks, mouse clicks and direct calls to its timer
 * handler, then checks what the user would see: the colour of each note head, the score line, the
 * end-of-run summary, the help box and the journal on disk. Each test function builds its own
 * Fenetre, waits until it is active, starts a run, answers and reads the result. The expected
 * counts rely on a display of three notes that are all the same Mi, so M is the right answer and F
 * or R a wrong one. The temporary folder is the only state the class keeps, and it is replaced
 * around each test.
 */
#include "app/portelecteurfrm.h"
#include "fenetreverifiee.h"
#include "inputs/clavier.h"
#include "journal/journal.h"
#include "journal/lecture.h"
#include "maison.h"
#include "ui/rangeedenotes.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionButton>
#include <QtTest>

namespace {

// Searches the form's whole child tree by object name, and the form keeps ownership. An unknown
// name gives null and callers use the result unchecked, so a button renamed in the form must be
// renamed here too.
QPushButton *Bouton(TPortelecteurForm &f, const QString &nom)
{
    return f.findChild<QPushButton *>(nom);
}

} // namespace

// Qt Test runs the private slots in the order they are declared. A slot ending in _data fills the
// table for the slot of the same name, which then runs once per row, with init and cleanup around
// each row.
class TestVerification : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void auClavierChaqueNoteEstMarquee_data();
    void auClavierChaqueNoteEstMarquee();
    void lesBoutonsRepondentEtCtrlTResteAuFenetre();
    void lesAlterationsSOffrentQuandUneNotePeutEnPorter_data();
    void lesAlterationsSOffrentQuandUneNotePeutEnPorter();
    void sansVerificationRienNeChange();
    void aMonRythmeLAffichageSuivantVientALaDerniereReponse();
    void chaqueAffichageVaAuJournal();
    void lesManqueesSeComptentQuandLAffichagePasse();
    void lesTouchesSontALEcranEtEchapArrete();
    void lAideSOuvreSansPrendreLesTouches();
    void ctrlQQuitte();
    void unBilanALArret();
    void unJournalInaccessibleDemandeAvantDeLancer();

private:
    // Held by pointer so that init can put a fresh folder in place for each test. Resetting it
    // deletes the folder and its contents.
    std::unique_ptr<QTemporaryDir> m_dossier;
};

void TestVerification::init()
{
    m_dossier = std::make_unique<QTemporaryDir>();
    Habiter(m_dossier->path());
}

// Runs after the test function has returned, even on a failed check, so the local Fenetre is
// already destroyed when its folder goes.
void TestVerification::cleanup()
{
    m_dossier.reset();
}

void TestVerification::auClavierChaqueNoteEstMarquee_data()
{
    // The keys of "mi", "ré", "mi" on a US and on a French keyboard.
    QTest::addColumn<QList<int>>("touches");
    QTest::newRow("letters") << QList<int>{Qt::Key_M, Qt::Key_R, Qt::Key_M};
    QTest::newRow("US number row") << QList<int>{Qt::Key_3, Qt::Key_2, Qt::Key_3};
    // Without Shift, the 3 and 2 keys of a French keyboard send a double quote and é, so this row
    // presses the same physical keys as the US one.
    QTest::newRow("French number row, no Shift")
            << QList<int>{Qt::Key_QuoteDbl, Qt::Key_Eacute, Qt::Key_QuoteDbl};
}

void TestVerification::auClavierChaqueNoteEstMarquee()
{
    QFETCH(QList<int>, touches);
    Fenetre w(Verification::clavier);
    // Focus and visibility checks mean something only on a shown, active window. A failed QVERIFY
    // leaves the test function here, before any key is sent.
    QVERIFY(w.Active());
    w.Lancer();
    QVERIFY(w.f.findChild<RangeeDeNotes *>()->isVisible());
    // Natural notes only: no accidental to press.
    QVERIFY(!Bouton(w.f, QStringLiteral("btDiese"))->isVisible());
    QVERIFY(!Bouton(w.f, QStringLiteral("btBemol"))->isVisible());
    QCOMPARE(w.Tete(0), CouleurDeMarque(Marque::prochaine));
    for (int touche : touches)
        QTest::keyClick(&w.f, Qt::Key(touche));
    // A wrong answer uses up its note as a right one does: the second key marks head 1 wrong and
    // the third key goes to head 2, with no second try.
    QCOMPARE(w.Tete(0), CouleurDeMarque(Marque::juste));
    QCOMPARE(w.Tete(1), CouleurDeMarque(Marque::fausse));
    QCOMPARE(w.Tete(2), CouleurDeMarque(Marque::juste));
    QVERIFY2(w.Score().startsWith(QStringLiteral("Justes 2 · Fausses 1 · Manquées 0 · ")),
             qPrintable(w.Score()));

    // "Stopper": the score stays, with the accuracy.
    w.f.btLancerClick();
    // Two right out of three is 66.67 %, and 66 is expected: the percentage is cut, not rounded.
    // The space before the sign is a non-breaking one and must match exactly.
    QVERIFY2(w.Score().endsWith(QStringLiteral(" · 66\u00a0%")), qPrintable(w.Score()));
}

void TestVerification::lesBoutonsRepondentEtCtrlTResteAuFenetre()
{
    Fenetre w(Verification::clavier);
    QVERIFY(w.Active());
    w.Lancer();
    QPushButton *lancer = Bouton(w.f, QStringLiteral("btLancer"));
    lancer->setFocus();
    // The button names count from zero while the number row counts from one, so btNote2 gives the
    // same answer as key 3 or M.
    QTest::mouseClick(Bouton(w.f, QStringLiteral("btNote2")), Qt::LeftButton);
    QCOMPARE(w.Tete(0), CouleurDeMarque(Marque::juste));
    // The note buttons take no focus: Ctrl+T and Return still go where they went.
    QCOMPARE(QApplication::focusWidget(), lancer);
    // Sent to the focused button and not to the window, because that is where a real key press
    // would arrive. The shortcut has to work from there.
    QTest::keyClick(lancer, Qt::Key_T, Qt::ControlModifier);
    QVERIFY(!w.f.EnCours());
    // Stopped, the third note nobody named is grey; the second too.
    QCOMPARE(w.Tete(1), CouleurDeMarque(Marque::manquee));
    QCOMPARE(w.Tete(2), CouleurDeMarque(Marque::manquee));
}

void TestVerification::lesAlterationsSOffrentQuandUneNotePeutEnPorter_data()
{
    QTest::addColumn<int>("armure");
    QTest::addColumn<bool>("auHasard");
    QTest::addColumn<int>("alterations");
    // Each row turns on a single reason for accidentals and leaves the other two neutral, so a
    // failure points to one condition. The level travels as an int, which a test column takes
    // without a metatype, and is cast back in the test.
    QTest::newRow("two sharps") << 2 << false << int(NiveauAlterations::aucune);
    QTest::newRow("a key drawn each time") << 0 << true << int(NiveauAlterations::aucune);
    QTest::newRow("rare accidentals in Do majeur") << 0 << false << int(NiveauAlterations::rares);
}

void TestVerification::lesAlterationsSOffrentQuandUneNotePeutEnPorter()
{
    QFETCH(int, armure);
    QFETCH(bool, auHasard);
    QFETCH(int, alterations);
    Fenetre w(Verification::clavier);
    w.f.extras().Armure = armure;
    w.f.extras().ArmureAuHasard = auHasard;
    w.f.extras().Alterations = NiveauAlterations(alterations);
    QVERIFY(w.Active());
    w.Lancer();
    QPushButton *diese = Bouton(w.f, QStringLiteral("btDiese"));
    QVERIFY(diese->isVisible());
    QVERIFY(Bouton(w.f, QStringLiteral("btBemol"))->isVisible());

    // Back to natural notes: the buttons go, and a sharp pressed is let go with them.
    QTest::mouseClick(diese, Qt::LeftButton);
    QVERIFY(diese->isChecked());
    w.f.btLancerClick();
    w.f.extras() = Extras{};
    // Assigning a new Extras replaces every option, the checking mode included. It is set again so
    // that the second run is also answered at the keyboard.
    w.f.extras().Verif = Verification::clavier;
    w.Lancer();
    QVERIFY(!diese->isVisible());
    QVERIFY(!diese->isChecked());
}

void TestVerification::sansVerificationRienNeChange()
{
    Fenetre w(Verification::non);
    QVERIFY(w.Active());
    QVERIFY(!w.f.findChild<RangeeDeNotes *>()->isVisible());
    w.Lancer();
    // A deep copy, so that painting on the surface later cannot change the reference image too.
    const QImage avant = w.f.exercice().Surface().copy();
    for (int touche : {Qt::Key_M, Qt::Key_R, Qt::Key_3})
        QTest::keyClick(&w.f, Qt::Key(touche));
    QCOMPARE(w.f.exercice().Surface(), avant);
    QCOMPARE(w.Score(), QString());
    w.f.btLancerClick();
    QCOMPARE(w.f.exercice().Surface(), avant);
    QCOMPARE(w.Score(), QString());
    QVERIFY(!QFile::exists(CheminDuJournal()));
}

void TestVerification::aMonRythmeLAffichageSuivantVientALaDerniereReponse()
{
    Fenetre w(Verification::clavier, true);
    QVERIFY(w.Active());
    // The spy has to exist before the run starts, or the first display would not be counted.
    QSignalSpy affichages(&w.f, &TPortelecteurForm::affichageMontre);
    w.Lancer();
    QCOMPARE(affichages.size(), 1);
    // The interval passes: the display waits for its answers.
    w.f.Timer1Timer();
    w.f.Timer1Timer();
    QCOMPARE(affichages.size(), 1);
    QTest::keyClick(&w.f, Qt::Key_M);
    QTest::keyClick(&w.f, Qt::Key_M);
    QCOMPARE(affichages.size(), 1);
    // The third answer brings the next display once its mark has been seen.
    QElapsedTimer vue;
    // Started before the key press, so the measured time can only be longer than the real delay
    // and the 400 ms minimum cannot fail by a late start.
    vue.start();
    QTest::keyClick(&w.f, Qt::Key_M);
    QCOMPARE(affichages.size(), 1);
    QCOMPARE(w.Tete(2), CouleurDeMarque(Marque::juste));
    QTRY_COMPARE(affichages.size(), 2);
    QVERIFY2(vue.elapsed() >= 400, qPrintable(QString::number(vue.elapsed())));
    QCOMPARE(w.Tete(0), CouleurDeMarque(Marque::prochaine));
    QVERIFY(w.Score().startsWith(QStringLiteral("Justes 3 · ")));
}

void TestVerification::chaqueAffichageVaAuJournal()
{
    Fenetre w(Verification::clavier);
    QVERIFY(w.Active());
    w.Lancer();
    QTest::keyClick(&w.f, Qt::Key_M);
    w.f.Timer1Timer(); // a second display: the first is written, one right and two missed
    QTest::keyClick(&w.f, Qt::Key_F);
    w.f.btLancerClick();
    // The last display is recorded when the run stops. The journal is waited for before a separate
    // reader opens the file, or that record could be absent from the counts.
    w.f.reponses().journal().Attendre();

    LectureJournal lecture(CheminDuJournal());
    const std::vector<StatistiqueNote> stats = lecture.Statistiques(TypeDeCle::sol, 30, 30);
    // One entry, since all the notes shown are the same. Its counts add up to two displays of
    // three: one right and two missed, then one wrong and two missed.
    QCOMPARE(stats.size(), size_t(1));
    QCOMPARE(stats[0].justes, 1);
    QCOMPARE(stats[0].fausses, 1);
    QCOMPARE(stats[0].manquees, 4);
}

void TestVerification::lesManqueesSeComptentQuandLAffichagePasse()
{
    Fenetre w(Verification::clavier);
    QVERIFY(w.Active());
    w.Lancer();
    QTest::keyClick(&w.f, Qt::Key_M);
    QVERIFY2(w.Score().startsWith(QStringLiteral("Justes 1 · Fausses 0 · Manquées 0 · ")),
             qPrintable(w.Score()));
    // Displays go by with nobody answering: the line follows each one, without a keypress.
    w.f.Timer1Timer();
    // The two notes left unanswered become missed as the display changes. The next display adds
    // all three of its notes, which gives 5.
    QVERIFY2(w.Score().startsWith(QStringLiteral("Justes 1 · Fausses 0 · Manquées 2 · ")),
             qPrintable(w.Score()));
    w.f.Timer1Timer();
    QVERIFY2(w.Score().startsWith(QStringLiteral("Justes 1 · Fausses 0 · Manquées 5 · ")),
             qPrintable(w.Score()));
}

void TestVerification::lesTouchesSontALEcranEtEchapArrete()
{
    Fenetre w(Verification::clavier);
    QVERIFY(w.Active());
    w.Lancer();
    // Each button shows its whole text at the window's size.
    for (int nom = 0; nom < 7; ++nom) {
        QPushButton *b = Bouton(w.f, QStringLiteral("btNote%1").arg(nom));
        QStyleOptionButton option;
        option.initFrom(b);
        // The area the style leaves for the label inside the button frame. The text rectangle is
        // centred in it without being clipped, so a label too wide or too tall sticks out and the
        // check fails.
        const QRect place = b->style()->subElementRect(QStyle::SE_PushButtonContents, &option, b);
        const QRect texte = b->fontMetrics().boundingRect(place, Qt::AlignCenter, b->text());
        QVERIFY2(place.contains(texte),
                 qPrintable(QStringLiteral("%1: %2×%3 px of %4×%5")
                                    .arg(b->text())
                                    .arg(place.width())
                                    .arg(place.height())
                                    .arg(texte.width())
                                    .arg(texte.height())));
    }
    QTest::keyClick(&w.f, Qt::Key_Escape);
    QVERIFY(!w.f.EnCours());
    QCOMPARE(w.Tete(0), CouleurDeMarque(Marque::manquee));
    // Return after "Stopper" starts again instead of quitting, once the summary is closed.
    QCOMPARE(QApplication::focusWidget(), Bouton(w.f, QStringLiteral("btLancer")));
    // The first Return only closes the summary and the second starts the run. The focus widget is
    // asked for again each time, so the key goes wherever closing the summary left the focus.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QVERIFY(!w.f.EnCours());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QVERIFY(w.f.EnCours());
    QVERIFY(w.f.isVisible());
    // Stopped, Escape does nothing.
    w.f.btLancerClick();
    QTest::keyClick(&w.f, Qt::Key_Escape);
    QVERIFY(!w.f.EnCours());
    QVERIFY(w.f.isVisible());
}

void TestVerification::lAideSOuvreSansPrendreLesTouches()
{
    Fenetre w(Verification::clavier);
    QVERIFY(w.Active());
    w.Lancer();
    QTest::keyClick(&w.f, Qt::Key_F1);
    QMessageBox *aide = nullptr;
    // The macro evaluates the whole condition again until it holds or times out, so the search is
    // repeated and the null test protects the call after it.
    QTRY_VERIFY((aide = w.f.findChild<QMessageBox *>()) && aide->isVisible());
    QVERIFY(!aide->isModal());
    for (const QString &mot : {QStringLiteral("Ctrl+Q"),
                               QStringLiteral("Échap"),
                               QStringLiteral("S, 5"),
                               QStringLiteral("clavier MIDI"),
                               QStringLiteral("« Ma voix… »"),
                               CheminDuJournal()})
        QVERIFY2(aide->text().contains(mot), qPrintable(mot));
    // The exercise goes on and the keys still answer.
    QCOMPARE(QApplication::activeWindow(), &w.f);
    QTest::keyClick(&w.f, Qt::Key_M);
    QCOMPARE(w.Tete(0), CouleurDeMarque(Marque::juste));
    // F1 again shows the same box, never a second one.
    QTest::keyClick(&w.f, Qt::Key_F1);
    // findChildren also returns hidden boxes, so a second one created but not shown would be
    // counted.
    QCOMPARE(w.f.findChildren<QMessageBox *>().size(), 1);
}

void TestVerification::ctrlQQuitte()
{
    Fenetre w(Verification::clavier);
    QVERIFY(w.Active());
    w.Lancer();
    QTest::keyClick(&w.f, Qt::Key_M);
    QTest::keyClick(&w.f, Qt::Key_Q, Qt::ControlModifier);
    QVERIFY(!w.f.isVisible());
}

void TestVerification::unBilanALArret()
{
    Fenetre w(Verification::clavier);
    QVERIFY(w.Active());
    QLabel *bilan = w.f.findChild<QLabel *>(QStringLiteral("lblBilan"));
    // A first run: one right, one wrong, one missed, a second display never answered.
    w.Lancer();
    for (int touche : {Qt::Key_M, Qt::Key_F})
        QTest::keyClick(&w.f, Qt::Key(touche));
    w.f.Timer1Timer();
    w.f.btLancerClick();
    QVERIFY(bilan->isVisible());
    // Six notes were shown: one right, one wrong, one missed, then three missed. One in six is
    // 16.67 %, cut to 16, and the other five are the count given for Mi4 below.
    QVERIFY2(bilan->text().contains(QStringLiteral("Justes 16\u00a0% (1 sur 6)")),
             qPrintable(bilan->text()));
    QVERIFY2(bilan->text().contains(QStringLiteral("À revoir\u00a0: Mi4 (5)")),
             qPrintable(bilan->text()));
    QVERIFY(!bilan->text().contains(QStringLiteral("précédent")));
    // Any key closes it, and does nothing else.
    QTest::keyClick(&w.f, Qt::Key_M);
    QVERIFY(!bilan->isVisible());
    QVERIFY(!w.f.EnCours());

    // A second run, all right: against the first.
    w.Lancer();
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(&w.f, Qt::Key_M);
    w.f.btLancerClick();
    // The counts start afresh with each run: the six notes of the first one are not added to these
    // three.
    QVERIFY2(bilan->text().contains(QStringLiteral("Justes 100\u00a0% (3 sur 3)")),
             qPrintable(bilan->text()));
    QVERIFY(!bilan->text().contains(QStringLiteral("À revoir")));
    QVERIFY2(bilan->text().contains(
                     QStringLiteral("Mieux que votre exercice précédent (16\u00a0%)")),
             qPrintable(bilan->text()));
    // Nothing to show for a run that was not checked.
    QTest::keyClick(&w.f, Qt::Key_Escape);
    w.f.extras().Verif = Verification::non;
    w.Lancer();
    w.f.btLancerClick();
    QVERIFY(!bilan->isVisible());
}

void TestVerification::unJournalInaccessibleDemandeAvantDeLancer()
{
    // A file where the data folder should be: the journal cannot be written.
    const QString bouchon = m_dossier->filePath(QStringLiteral("bouchon"));
    // A folder cannot be created beneath a plain file whatever the user's rights, so the failure
    // also occurs when the tests run as root, where permission bits would not stop the write.
    QFile fichier(bouchon);
    QVERIFY(fichier.open(QIODevice::WriteOnly));
    fichier.close();
    qputenv("XDG_DATA_HOME", bouchon.toUtf8());
    Fenetre w(Verification::clavier);
    QVERIFY(w.Active());

    const QString texte = w.LancerEnRepondant(QStringLiteral("Annuler"));
    QVERIFY2(texte.startsWith(QStringLiteral("Le dossier «\u00a0%1/Portelecteur\u00a0» du "
                                             "journal des exercices ne peut pas être écrit")
                                      .arg(bouchon)),
             qPrintable(texte));
    QVERIFY(!w.f.EnCours());
    // Cancelling must leave no timer running, or displays could still come without a run.
    QVERIFY(!w.f.Timer1().isActive());

    // Going on without checking: the displays come, the keys name nothing, nothing is written.
    QVERIFY(!w.LancerEnRepondant(QStringLiteral("Lancer sans vérifier")).isEmpty());
    QVERIFY(w.f.EnCours());
    QVERIFY(!w.f.reponses().Verifie());
    QTest::keyClick(&w.f, Qt::Key_M);
    // Plain black is the colour of a head without a mark. In a checked run the first head would
    // show that it is waiting for an answer.
    QCOMPARE(w.Tete(0), QColor(Qt::black));
    QCOMPARE(w.Score(), QString());
    w.f.btLancerClick();
    // The obstacle is still a plain file, so nothing replaced it with a folder in order to write.
    QVERIFY(QFileInfo(bouchon).isFile());
}

// Supplies main with the application object that widgets need. The moc output is included after it
// because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(TestVerification)
#include "tst_verification.moc"
