/*
 * Drives the options dialog through its real controls, with simulated keys and clicks, and checks
 * both what it shows and what it writes into its parameter set. Tests build a fresh bench holding
 * the set, a message recorder and the dialog, so nothing carries over from one to the next.
 * Showing the dialog loads the set into the fields, and accepting it writes them back; a refusal
 * or a cancel leaves the set alone. The dialog works on the bench's own set, so a test may change
 * that set before opening and read it after closing.
 */
#include "ui/portelecteuropt.h"
#include "ui/presentateur.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

// Records the messages instead of showing them, so that no modal loop waits for a click.
class PresentateurEnregistreur : public PresentateurMessages
{
public:
    void Afficher(QWidget *, const QString &message) override { Messages << message; }
    // Kept in order of arrival; tests compare the whole list, so an extra message fails them as
    // surely as a missing one.
    QStringList Messages;
};

// The dialog over a parameter set of a user at /home/eleve, with its messages recorded.
struct Banc
{
    // Must come before any click on Ok, since a refusal speaks through this presenter.
    Banc() { dialogue.setPresentateur(&presentateur); }

    // Finds a control by object name and type. With the default type any widget will do, which is
    // enough to focus or compare it; clicking or reading a state needs the exact class.
    template<typename T = QWidget>
    T *Champ(const char *nom)
    {
        T *champ = dialogue.findChild<T *>(QString::fromLatin1(nom));
        // Aborting here means callers never have to check for null.
        if (!champ)
            qFatal("no control %s", nom);
        return champ;
    }

    QString Texte(const char *nom)
    {
        // The combo box is tried first because its text is not held by a QLineEdit of that name;
        // any other name must then be a line edit, or Champ() aborts.
        if (auto *combo = dialogue.findChild<QComboBox *>(QString::fromLatin1(nom)))
            return combo->currentText();
        return Champ<QLineEdit>(nom)->text();
    }

    // Replaces a field's text the way the user would: select everything, then type.
    void Taper(const char *nom, const QString &texte)
    {
        QWidget *champ = Champ(nom);
        // An editable combo box takes its typing in an inner line edit, so the keys go there. A
        // combo box that is not editable has none, and would not work here.
        if (auto *combo = qobject_cast<QComboBox *>(champ))
            champ = combo->lineEdit();
        champ->setFocus();
        QTest::keyClick(champ, Qt::Key_A, Qt::ControlModifier);
        // The deletion is a step of its own so that an empty text leaves the field empty.
        QTest::keyClick(champ, Qt::Key_Delete);
        // The key code is the capital's code point, which Qt::Key shares for Latin-1 letters: é
        // (0xE9) becomes É (0xC9), that is Key_Eacute, while the text sent stays é.
        for (const QChar c : texte) {
            // keyClicks() knows ASCII only: an accented letter goes as its own key and text.
            QTest::sendKeyEvent(QTest::Click, champ, Qt::Key(c.toUpper().unicode()), c, {});
        }
    }

    void Ouvrir()
    {
        // show() rather than exec(), so the test goes on line by line and reads result() from the
        // dialog afterwards. The wait matters because no widget has the focus until the window is
        // active.
        dialogue.show();
        if (!QTest::qWaitForWindowActive(&dialogue))
            qFatal("the dialog never became active");
    }

    // The widget that holds the keyboard focus, counting an editable combo box as one field.
    QWidget *Focus()
    {
        // The focus really lies in a combo box's inner line edit; returning its parent lets tests
        // compare names and pointers with the combo box itself. Null when nothing has the focus.
        QWidget *focus = QApplication::focusWidget();
        if (focus && qobject_cast<QComboBox *>(focus->parentWidget()))
            return focus->parentWidget();
        return focus;
    }

    // Declaration order matters: the dialog is built last and destroyed first, so the set and the
    // presenter outlive it.
    Parametres parametres = ParametresParDefaut(QStringLiteral("/home/eleve/"));
    PresentateurEnregistreur presentateur;
    TPortelecteurOptions dialogue{parametres};
};

} // namespace

class TestPortelecteurOptions : public QObject
{
    Q_OBJECT

private slots:
    void opensShowingTheParameterSet()
    {
        Banc banc;
        banc.Ouvrir();
        QCOMPARE(banc.dialogue.windowTitle(), QStringLiteral("Paramètres de Portelecteur"));
        QCOMPARE(banc.Texte("txtIntervalle"), QStringLiteral("1000"));
        QCOMPARE(banc.Texte("cbNoteBasseNt"), QStringLiteral("Do"));
        QCOMPARE(banc.Texte("cbNoteBasseHt"), QStringLiteral("4"));
        QCOMPARE(banc.Texte("cbNoteHauteNt"), QStringLiteral("Sol"));
        QCOMPARE(banc.Texte("cbNoteHauteHt"), QStringLiteral("6"));
        QCOMPARE(banc.Texte("txtNbNotes"), QStringLiteral("1"));
        QCOMPARE(banc.Texte("txtNbMesures"), QStringLiteral("1"));
        QCOMPARE(banc.Texte("cbTypeNotes"), QStringLiteral("noire"));
        QCOMPARE(banc.Texte("cbCle"), QStringLiteral("sol"));
        QVERIFY(!banc.Champ<QCheckBox>("chkDecalle")->isChecked());
        QVERIFY(!banc.Champ<QCheckBox>("chkSilences")->isChecked());
        QVERIFY(banc.Champ<QCheckBox>("chkNomNotes")->isChecked());
        QCOMPARE(banc.Texte("cbZoom"), QStringLiteral("100"));
        QCOMPARE(banc.Texte("txtNomFichierSon"),
                 QStringLiteral("/home/eleve/.Portelecteur/SonMetronome0.wav"));
        QVERIFY(banc.Champ<QCheckBox>("chkMetronome")->isChecked());
        QCOMPARE(banc.Texte("txtTpsMetronome"), QStringLiteral("1000"));
    }

    void typedEntriesBecomeTheParameterSet()
    {
        Banc banc;
        int resultat = -1;
        // exec() blocks, so the typing is queued first and runs once its event loop starts.
        QTimer::singleShot(0, &banc.dialogue, [&banc] {
            banc.Taper("txtIntervalle", QStringLiteral("500"));
            // An emptied period takes the display interval, hence the 500 expected for both below.
            banc.Taper("txtTpsMetronome", QString());
            banc.Taper("cbNoteBasseNt", QStringLiteral("Ré"));
            banc.Taper("cbNoteBasseHt", QStringLiteral("3"));
            banc.Taper("cbNoteHauteNt", QStringLiteral("do"));
            banc.Taper("cbNoteHauteHt", QStringLiteral("4"));
            banc.Taper("txtNbNotes", QStringLiteral("2"));
            banc.Taper("txtNbMesures", QStringLiteral("3"));
            banc.Taper("cbTypeNotes", QStringLiteral("toutes"));
            banc.Taper("cbCle", QStringLiteral("fa"));
            banc.Taper("cbZoom", QStringLiteral("150"));
            banc.Taper("txtNomFichierSon", QStringLiteral("/usr/share/sons/tic.wav"));
            // Each click flips a default: rests and shifted reading become ticked, note names and
            // metronome unticked. The rests survive Ok only because the note type is "toutes".
            QTest::mouseClick(banc.Champ<QCheckBox>("chkSilences"), Qt::LeftButton);
            QTest::mouseClick(banc.Champ<QCheckBox>("chkDecalle"), Qt::LeftButton);
            QTest::mouseClick(banc.Champ<QCheckBox>("chkNomNotes"), Qt::LeftButton);
            QTest::mouseClick(banc.Champ<QCheckBox>("chkMetronome"), Qt::LeftButton);
            QTest::mouseClick(banc.Champ<QPushButton>("btOk"), Qt::LeftButton);
            if (banc.dialogue.isVisible()) // refused: end the loop so that the test can fail
                banc.dialogue.done(-1);
        });
        // Returns -1 if the lambda had to end the loop, a value distinct from both Accepted (1)
        // and Rejected (0).
        resultat = banc.dialogue.exec();

        // Compared first, so that an unexpected refusal shows its message in the failure.
        QCOMPARE(banc.presentateur.Messages, QStringList());
        QCOMPARE(resultat, int(QDialog::Accepted));
        const Parametres &p = banc.parametres;
        QCOMPARE(p.Intervalle, quint16(500));
        QCOMPARE(p.DureeMetronome, quint16(500));
        // With seven notes to an octave, Ré in octave 3 is 3 * 7 + 1 = 22.
        QCOMPARE(p.NoteBasse, NumeroNote(22));
        QCOMPARE(p.NoteHaute, NumeroNote(35));
        QCOMPARE(p.NbNotesParmesure, quint16(2));
        QCOMPARE(p.NbMesuresParAff, quint16(3));
        QCOMPARE(p.MonTypeDeNotes, TypeDeNote::toutes);
        QCOMPARE(p.MonTypeDeCle, TypeDeCle::fa);
        QCOMPARE(p.Zoom, quint16(150));
        QCOMPARE(p.fPathToSoundFile, QStringLiteral("/usr/share/sons/tic.wav"));
        QVERIFY(p.AffSilences);
        QVERIFY(p.LectureDecallee);
        QVERIFY(!p.AffNomNotes);
        QVERIFY(!p.UseMetronome);
    }

    void refusalKeepsTheDialogOpenAndFocusesTheField()
    {
        Banc banc;
        banc.Ouvrir();
        banc.Taper("txtIntervalle", QStringLiteral("0"));
        // Typing left the focus in the field; moving it away proves that the refusal brings it
        // back.
        banc.Champ("btOk")->setFocus();
        QTest::mouseClick(banc.Champ<QPushButton>("btOk"), Qt::LeftButton);

        QCOMPARE(banc.presentateur.Messages,
                 QStringList{QStringLiteral("L'intervalle d'affichage ne peut pas être une valeur "
                                            "nulle: définissez un temps en ms")});
        QVERIFY(banc.dialogue.isVisible());
        QCOMPARE(banc.Focus(), banc.Champ("txtIntervalle"));
        QCOMPARE(banc.parametres.Intervalle, quint16(1000));
    }

    // The period is handled before the octave is refused: "00" counts as zero and is replaced by
    // the interval, 1000, and that copy stays in the field although nothing is accepted.
    void refusalKeepsTheCopiedMetronomePeriod()
    {
        Banc banc;
        banc.Ouvrir();
        banc.Taper("txtTpsMetronome", QStringLiteral("00"));
        banc.Taper("cbNoteHauteHt", QStringLiteral("x"));
        QTest::mouseClick(banc.Champ<QPushButton>("btOk"), Qt::LeftButton);

        QCOMPARE(banc.presentateur.Messages,
                 QStringList{QStringLiteral("Erreur : information non numérique")});
        QCOMPARE(banc.Texte("txtTpsMetronome"), QStringLiteral("1000"));
        QCOMPARE(banc.Texte("cbNoteHauteHt"), QStringLiteral("x"));
        // Still the default Sol 6, 6 * 7 + 4 = 46.
        QCOMPARE(banc.parametres.NoteHaute, NumeroNote(46));
    }

    void cancelDiscardsTypingAndReopeningShowsTheParameterSet()
    {
        Banc banc;
        banc.Ouvrir();
        banc.Taper("txtIntervalle", QStringLiteral("2000"));
        banc.Taper("cbCle", QStringLiteral("fa"));
        QTest::mouseClick(banc.Champ<QPushButton>("BtAnnuler"), Qt::LeftButton);
        QVERIFY(!banc.dialogue.isVisible());
        QCOMPARE(banc.dialogue.result(), int(QDialog::Rejected));
        QCOMPARE(banc.parametres.Intervalle, quint16(1000));

        // Changed while the dialog is hidden: seeing 200 afterwards shows that the fields are
        // reloaded at each opening, not just at construction.
        banc.parametres.Zoom = 200;
        banc.Ouvrir();
        QCOMPARE(banc.Texte("txtIntervalle"), QStringLiteral("1000"));
        QCOMPARE(banc.Texte("cbCle"), QStringLiteral("sol"));
        QCOMPARE(banc.Texte("cbZoom"), QStringLiteral("200"));
    }

    void closeBoxCancels()
    {
        Banc banc;
        banc.Ouvrir();
        banc.Taper("txtIntervalle", QStringLiteral("2000"));
        QVERIFY(banc.dialogue.close());
        QCOMPARE(banc.dialogue.result(), int(QDialog::Rejected));
        QCOMPARE(banc.parametres.Intervalle, quint16(1000));
    }

    void enterAndEscapePressNeitherButton_data()
    {
        QTest::addColumn<QString>("champ");
        QTest::newRow("edit field") << "txtIntervalle";
        QTest::newRow("combo box") << "cbTypeNotes";
        QTest::newRow("Ok button") << "btOk";
        QTest::newRow("Annuler button") << "BtAnnuler";
    }

    // A QDialog normally rejects on Escape and presses its default button on Enter. Here a press
    // of Ok would store 2000 in the set, and one of Annuler would hide the dialog, so the checks
    // below catch either.
    void enterAndEscapePressNeitherButton()
    {
        QFETCH(QString, champ);
        Banc banc;
        banc.Ouvrir();
        banc.Taper("txtIntervalle", QStringLiteral("2000"));
        QWidget *cible = banc.Champ(qPrintable(champ));
        cible->setFocus();
        for (const Qt::Key touche : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape})
            QTest::keyClick(QApplication::focusWidget(), touche);

        QVERIFY(banc.dialogue.isVisible());
        QCOMPARE(banc.presentateur.Messages, QStringList());
        QCOMPARE(banc.parametres.Intervalle, quint16(1000));
        QCOMPARE(banc.Texte("txtIntervalle"), QStringLiteral("2000"));
    }

    // An editable combo box completes inline by default, which would turn "s" into "sol".
    void typedTextIsNotCompleted()
    {
        Banc banc;
        banc.Ouvrir();
        banc.Taper("cbCle", QStringLiteral("s"));
        QCOMPARE(banc.Texte("cbCle"), QStringLiteral("s"));
    }

    void choosingAFixedNoteValueUnticksRests()
    {
        Banc banc;
        // Set before opening, because showing the dialog is what loads the fields.
        banc.parametres.MonTypeDeNotes = TypeDeNote::toutes;
        banc.parametres.AffSilences = true;
        banc.Ouvrir();
        auto *silences = banc.Champ<QCheckBox>("chkSilences");
        auto *types = banc.Champ<QComboBox>("cbTypeNotes");
        QVERIFY(silences->isChecked());

        types->setCurrentIndex(types->findText(QStringLiteral("croche")));
        QVERIFY(!silences->isChecked());

        // Ticking by hand is allowed under a fixed value, as only a change of note type unticks
        // the box; moving to "toutes" then keeps the tick.
        silences->setChecked(true);
        types->setCurrentIndex(types->findText(QStringLiteral("toutes")));
        QVERIFY(silences->isChecked());

        banc.Taper("cbTypeNotes", QStringLiteral("ronde"));
        QVERIFY(!silences->isChecked());
    }

    // The default type, "noire", is fixed: the box accepts the tick, but Ok clears it both in the
    // set and on screen.
    void restsTickedByHandAreDroppedWithAFixedValue()
    {
        Banc banc;
        banc.Ouvrir();
        auto *silences = banc.Champ<QCheckBox>("chkSilences");
        QTest::mouseClick(silences, Qt::LeftButton);
        QVERIFY(silences->isChecked());
        QTest::mouseClick(banc.Champ<QPushButton>("btOk"), Qt::LeftButton);

        QCOMPARE(banc.dialogue.result(), int(QDialog::Accepted));
        QVERIFY(!banc.parametres.AffSilences);
        QVERIFY(!silences->isChecked());
    }

    void fileChooserFillsTheSoundField()
    {
        Banc banc;
        QString dossier;
        QString filtre;
        QString reponse = QStringLiteral("/home/eleve/.Portelecteur/tic.wav");
        // Replaces the file dialog, which would wait for a user. The answer is captured by
        // reference, so changing it later changes what the next click returns.
        banc.dialogue.setChoixDeFichier([&](QWidget *, const QString &d, const QString &f) {
            dossier = d;
            filtre = f;
            return reponse;
        });
        banc.Ouvrir();
        QTest::mouseClick(banc.Champ<QPushButton>("BTChFichier"), Qt::LeftButton);
        QCOMPARE(dossier, QStringLiteral("/home/eleve/.Portelecteur/"));
        QCOMPARE(filtre, QStringLiteral("Fichiers son (*.wav)"));
        QCOMPARE(banc.Texte("txtNomFichierSon"), reponse);

        reponse.clear(); // the user cancels the chooser
        QTest::mouseClick(banc.Champ<QPushButton>("BTChFichier"), Qt::LeftButton);
        QCOMPARE(banc.Texte("txtNomFichierSon"),
                 QStringLiteral("/home/eleve/.Portelecteur/tic.wav"));

        // The chosen file reached only the field; without Ok the set keeps its default path.
        QTest::mouseClick(banc.Champ<QPushButton>("BtAnnuler"), Qt::LeftButton);
        QCOMPARE(banc.parametres.fPathToSoundFile,
                 QStringLiteral("/home/eleve/.Portelecteur/SonMetronome0.wav"));
    }

    void everyLabelIsWhollyVisible()
    {
        // In the fonts that stand in for the designed ones, no label is cut at its own edge
        // or covered by a control beside it.
        Banc b;
        b.Ouvrir();
        // Gathers every fault before failing, so one run names them all.
        QStringList caches;
        for (const QLabel *label : b.dialogue.findChildren<QLabel *>()) {
            const QWidget *parent = label->parentWidget();
            // The room the text needs, in the parent's coordinates like the neighbours' geometry,
            // so the two can be intersected directly.
            const QRect texte(label->pos(), label->sizeHint());
            if (label->sizeHint().width() > label->width())
                caches << QStringLiteral("%1 cut (%2 > %3)")
                                  .arg(label->objectName())
                                  .arg(label->sizeHint().width())
                                  .arg(label->width());
            for (const QObject *o : parent->children()) {
                const auto *voisin = qobject_cast<const QWidget *>(o);
                // Skips children that are not widgets, the label itself, hidden controls and other
                // labels.
                if (!voisin || voisin == label || !voisin->isVisible()
                    || qobject_cast<const QLabel *>(voisin))
                    continue;
                if (voisin->geometry().intersects(texte))
                    caches << QStringLiteral("%1 under %2")
                                      .arg(label->objectName(), voisin->objectName());
            }
        }
        QVERIFY2(caches.isEmpty(), qPrintable(caches.join(QStringLiteral("; "))));
    }

    void tabVisitsTheFieldsInOrder()
    {
        Banc banc;
        banc.Ouvrir();
        // Twenty names for nineteen Tabs: the first field comes back at the end, which checks that
        // the order closes into a loop.
        const QStringList ordre = {"txtIntervalle", "txtNbNotes",    "txtNbMesures",
                                   "cbTypeNotes",   "cbCle",         "chkDecalle",
                                   "chkNomNotes",   "chkSilences",   "cbZoom",
                                   "BtAnnuler",     "btOk",          "txtNomFichierSon",
                                   "chkMetronome",  "BTChFichier",   "txtTpsMetronome",
                                   "cbNoteBasseNt", "cbNoteBasseHt", "cbNoteHauteNt",
                                   "cbNoteHauteHt", "txtIntervalle"};
        banc.Champ("txtIntervalle")->setFocus();
        QStringList parcours = {banc.Focus()->objectName()};
        for (int i = 1; i < ordre.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            parcours << banc.Focus()->objectName();
        }
        QCOMPARE(parcours, ordre);
    }
};

// Creates the QApplication that widgets need, then runs the private slots.
QTEST_MAIN(TestPortelecteurOptions)
#include "tst_portelecteuropt.moc"
