/*
 * Checks the preferences dialog from its rules up to its controls: what it shows on opening, what
 * "Ok" puts into force and writes to the settings file, and what leaving any other way must not
 * change. The tests work on an Extras object owned by the test or by the main form, and compare it
 * with what Stockees() reads back from disk. Since exec() blocks, a test first queues its clicks
 * with PendantLeDialogue(), then opens the dialog and checks the outcome once it has closed.
 * PendantLeChoix() does the same one level deeper, for the note chooser opened from the dialog.
 * The settings path depends on environment variables that init() points at a fresh temporary
 * folder, so no test sees another's file.
 */
#include "app/portelecteurfrm.h"
#include "inputs/voixgabarits.h"
#include "ui/noteschoisies.h"
#include "ui/notesgravees.h"
#include "ui/preferences.h"
#include "ui/presentateur.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <QtTest>

namespace {

// Stands in for the message display: it keeps each text in order of arrival and opens no window,
// so a message raised while the dialog closes cannot block the test. The parent widget is ignored.
// Tests count the entries as well as read them, which catches a message shown twice.
class PresentateurEnregistreur : public PresentateurMessages
{
public:
    void Afficher(QWidget *, const QString &message) override { messages << message; }
    QStringList messages;
};

// Searches all descendants, not just direct children, for an object with both this name and this
// type. It gives null when either differs, and most callers use the result at once, so the object
// names set in the dialog are part of what these tests rely on: rename a control there and here
// together.
template<typename T>
T *Enfant(QObject &parent, const char *nom)
{
    return parent.findChild<T *>(QString::fromLatin1(nom));
}

// What the settings file holds in [Extras], read as another run of the program would.
Extras Stockees()
{
    // Starts from a default-built Extras, which is also what a test expects back when no settings
    // file has been written.
    Extras e;
    ChargerExtras(e);
    return e;
}

} // namespace

// QtTest finds the tests through the private slots and runs them in the order declared. A slot
// ending in _data supplies the rows of the slot with the same name, so the two must be renamed
// together; init() and cleanup() are also recognised by name and run around every row, not just
// around every function.
class TestPreferences : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void reglesSansFenetre();
    void echecDEnregistrementLesPreferencesRestentEnVigueur();
    void dialogue_data();
    void dialogue();
    void accentSeulementAvecLaSortieIntegree();
    void entreeDuMenuOutils();
    void extrasChargesALaPremiereActivation();
    void verificationEtClavierMidi();
    void choixDesClaviers_data();
    void choixDesClaviers();
    void microEtVoix();
    void rienNEstEcrase();
    void porteeAdapteeCocheeEtEnregistree();
    void notesATravaillerChoisiesSurLaPortee();
    void notationChoisieEtEnregistree();
    void grandePorteeEtSesEtendues();
    void tientDansUnPetitEcran();
    void laMoletteDefileSansChangerLesChoix();
    void notesATravaillerSurLaGrandePortee_data();
    void notesATravaillerSurLaGrandePortee();

private:
    // Runs `action` on the dialog once its modal loop has started.
    static void PendantLeDialogue(std::function<void(TPreferences &)> action);

    // Holds the folder of the current test. Destroying a QTemporaryDir deletes it from disk with
    // its contents, so it has to live until the last check on the settings file.
    std::unique_ptr<QTemporaryDir> m_dossier;
};

void TestPreferences::init()
{
    m_dossier = std::make_unique<QTemporaryDir>();
    // If the folder could not be made, this leaves init() before the variables are set, and QtTest
    // then skips the test function: nothing runs against the settings of the person running the
    // tests.
    QVERIFY(m_dossier->isValid());
    qputenv("HOME", m_dossier->path().toUtf8());
    // The config folder is named here but not created, so each test starts with no settings file,
    // and a test that needs the folder beforehand must make it.
    qputenv("XDG_CONFIG_HOME", (m_dossier->path() + QStringLiteral("/config")).toUtf8());
}

void TestPreferences::cleanup()
{
    m_dossier.reset();
}

void TestPreferences::PendantLeDialogue(std::function<void(TPreferences &)> action)
{
    // Must be called before the dialog is opened: the zero timer fires on the first turn of the
    // next event loop, which is then the one inside exec(). The call itself returns at once, so
    // the action is copied into the lambda; a reference to the parameter would be dead by the time
    // it runs.
    QTimer::singleShot(0, [action] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            // The visibility test passes over a dialog that exists but is not open. A dialog owned
            // by the main form is found too, since a window with a parent still counts as top
            // level.
            if (auto *d = qobject_cast<TPreferences *>(w); d && d->isVisible()) {
                action(*d);
                // A failed check leaves the action early: the modal loop must end all the same.
                if (d->isVisible())
                    d->reject();
                return;
            }
        }
        QFAIL("the dialog is not open");
    });
}

// Exercises the rules alone, with no widget. The rules work on the caller's Extras: Ouvrir()
// copies it into brouillon, edits touch only that draft, and Confirmer() carries the draft over
// and saves it, an empty string meaning that the save succeeded.
void TestPreferences::reglesSansFenetre()
{
    Extras extras;
    ReglesPreferences regles(extras);
    regles.Ouvrir();
    QCOMPARE(regles.brouillon, Extras());
    QVERIFY(!regles.AccentDisponible());

    regles.brouillon.Metronome = SortieMetronome::integre;
    QVERIFY(regles.AccentDisponible());
    regles.brouillon.AccentAffichage = true;
    // Nothing changes before "Ok".
    QCOMPARE(extras, Extras());
    QVERIFY(!QFile::exists(CheminDesReglages()));

    QCOMPARE(regles.Confirmer(), QString());
    QCOMPARE(extras.Metronome, SortieMetronome::integre);
    QVERIFY(extras.AccentAffichage);
    QCOMPARE(Stockees(), extras);
    // Reads the raw key as well as going through Stockees(). A round trip would still succeed if
    // saving and loading both switched to another word, but files already written would no longer
    // be understood.
    QSettings fichier(CheminDesReglages(), QSettings::IniFormat);
    QCOMPARE(fichier.value(QStringLiteral("Extras/Metronome")).toString(),
             QStringLiteral("integre"));

    // A later opening shows what is in force, not an abandoned draft.
    regles.brouillon.Metronome = SortieMetronome::externe;
    regles.Ouvrir();
    QCOMPARE(regles.brouillon, extras);
}

void TestPreferences::echecDEnregistrementLesPreferencesRestentEnVigueur()
{
    // The settings folder is a file: nothing can be written under it.
    QFile bouchon(m_dossier->path() + QStringLiteral("/config/Portelecteur"));
    // The parent folder has to exist before the file can be opened; building the QFile above
    // touched nothing on disk. A plain file standing where a folder is needed blocks the save even
    // for a run as root, which a read-only folder would not.
    QVERIFY(QDir().mkpath(m_dossier->path() + QStringLiteral("/config")));
    QVERIFY(bouchon.open(QIODevice::WriteOnly));
    bouchon.close();

    Extras extras;
    TPreferences preferences(extras);
    PresentateurEnregistreur presentateur;
    preferences.setPresentateur(&presentateur);
    PendantLeDialogue([](TPreferences &d) {
        Enfant<QRadioButton>(d, "rbIntegre")->click();
        Enfant<QPushButton>(d, "btOk")->click();
    });
    // A failed save does not keep the dialog open: it closes as accepted, the new choice is in
    // force in memory, and exactly one message tells the learner that it will last only until the
    // program ends.
    QCOMPARE(preferences.exec(), int(QDialog::Accepted));
    QCOMPARE(presentateur.messages.size(), 1);
    QCOMPARE(presentateur.messages.first(),
             QStringLiteral("Les préférences n'ont pas pu être enregistrées dans le fichier « %1 "
                            "». Elles restent en vigueur jusqu'à la fermeture du programme.")
                     .arg(CheminDesReglages()));
    QCOMPARE(extras.Metronome, SortieMetronome::integre);
}

void TestPreferences::dialogue_data()
{
    QTest::addColumn<QString>("fin"); // how the dialog is left
    QTest::addColumn<bool>("garde");

    // The first column is either one of the two words handled apart in dialogue(), "escape" and
    // "fermeture", or the object name of the button to press. The second says both that exec()
    // must return Accepted and that the changes must survive.
    QTest::newRow("Ok") << "btOk" << true;
    QTest::newRow("Annuler") << "btAnnuler" << false;
    QTest::newRow("Escape") << "escape" << false;
    QTest::newRow("close box") << "fermeture" << false;
}

void TestPreferences::dialogue()
{
    QFETCH(QString, fin);
    QFETCH(bool, garde);

    Extras extras;
    TPreferences preferences(extras);
    PresentateurEnregistreur presentateur;
    preferences.setPresentateur(&presentateur);
    PendantLeDialogue([fin](TPreferences &d) {
        QVERIFY(Enfant<QRadioButton>(d, "rbExterne")->isChecked());
        // The order matters: click() does nothing on a disabled button, and the accent box is
        // enabled only once the integrated output is selected. Clicking the box first would leave
        // it unticked and the "Ok" row would fail.
        Enfant<QRadioButton>(d, "rbIntegre")->click();
        Enfant<QCheckBox>(d, "cbAccent")->click();
        if (fin == QLatin1String("escape"))
            QTest::keyClick(&d, Qt::Key_Escape);
        else if (fin == QLatin1String("fermeture"))
            d.close();
        else
            Enfant<QPushButton>(d, qPrintable(fin))->click();
    });
    QCOMPARE(preferences.exec(), int(garde ? QDialog::Accepted : QDialog::Rejected));
    QVERIFY(presentateur.messages.isEmpty());
    Extras attendu;
    if (garde) {
        attendu.Metronome = SortieMetronome::integre;
        attendu.AccentAffichage = true;
    }
    QCOMPARE(extras, attendu);
    // Leaving without "Ok" must not even create the file. With garde false the file is absent and
    // Stockees() gives the defaults; with garde true it exists and holds both changes.
    QCOMPARE(QFile::exists(CheminDesReglages()), garde);
    QCOMPARE(Stockees(), attendu);

    // Opened again, it shows the settings in force, whatever was left in its controls.
    PendantLeDialogue([garde](TPreferences &d) {
        QCOMPARE(Enfant<QRadioButton>(d, "rbIntegre")->isChecked(), garde);
        QCOMPARE(Enfant<QCheckBox>(d, "cbAccent")->isChecked(), garde);
        d.reject();
    });
    preferences.exec();
}

void TestPreferences::accentSeulementAvecLaSortieIntegree()
{
    Extras extras;
    extras.AccentAffichage = true;
    TPreferences preferences(extras);
    // Uses show() rather than exec(), so there is no modal loop and the controls can be worked
    // directly from the test, without a queued action.
    preferences.show();
    auto *externe = Enfant<QRadioButton>(preferences, "rbExterne");
    auto *integre = Enfant<QRadioButton>(preferences, "rbIntegre");
    auto *accent = Enfant<QCheckBox>(preferences, "cbAccent");
    QCOMPARE(externe->text(), QStringLiteral("programme externe"));
    QCOMPARE(integre->text(), QStringLiteral("sortie audio intégrée (plus régulière)"));
    QCOMPARE(accent->text(), QStringLiteral("Accentuer le changement d'affichage"));
    // The space before the colon is a no-break one, which keeps the colon from wrapping alone to
    // the next line. An ordinary space would not compare equal.
    QCOMPARE(Enfant<QLabel>(preferences, "lblMetronome")->text(),
             QStringLiteral("Métronome\u00a0:"));
    // Kept, but only the integrated output plays it.
    QVERIFY(accent->isChecked());
    // Ticked and enabled are checked apart. Going back to the external program greys the box but
    // leaves its tick, so a learner who switches outputs back and forth does not lose the accent
    // setting.
    QVERIFY(!accent->isEnabled());
    integre->click();
    QVERIFY(accent->isEnabled());
    externe->click();
    QVERIFY(!accent->isEnabled());
    QVERIFY(accent->isChecked());
}

void TestPreferences::entreeDuMenuOutils()
{
    TPortelecteurForm f;
    f.show();
    auto *outils = Enfant<QMenu>(f, "MenuOutils");
    auto *entree = Enfant<QAction>(f, "MenuPreferences");
    QCOMPARE(entree->text(), QStringLiteral("Préfé&rences…"));
    const QList<QAction *> entrees = outils->actions();
    QCOMPARE(entrees.indexOf(entree), entrees.indexOf(Enfant<QAction>(f, "MenuParams")) + 1);
    // Its letter is the only one of the menu.
    QStringList lettres;
    // Gathers the letter after each "&", in lower case, skipping entries that have none.
    // "Préfé&rences…" gives "r"; a second entry giving "r" would make the count 2, and the key
    // would then no longer open the preferences directly.
    for (const QAction *a : entrees) {
        const qsizetype i = a->text().indexOf(QLatin1Char('&'));
        if (i >= 0)
            lettres << a->text().mid(i + 1, 1).toLower();
    }
    QCOMPARE(lettres.count(QStringLiteral("r")), 1);

    // Like "&Paramètres", out of reach while an exercise runs.
    f.btLancerClick();
    QVERIFY(!entree->isEnabled());
    f.btLancerClick();
    QVERIFY(entree->isEnabled());

    // Queued before trigger(), because triggering the entry opens the dialog modally and comes
    // back only after it has closed.
    PendantLeDialogue([&f](TPreferences &d) {
        QVERIFY(d.isModal());
        QCOMPARE(d.parentWidget(), &f);
        Enfant<QRadioButton>(d, "rbIntegre")->click();
        Enfant<QPushButton>(d, "btOk")->click();
    });
    entree->trigger();
    QCOMPARE(f.extras().Metronome, SortieMetronome::integre);
    QCOMPARE(Stockees().Metronome, SortieMetronome::integre);
}

void TestPreferences::extrasChargesALaPremiereActivation()
{
    Extras stockees;
    stockees.Metronome = SortieMetronome::integre;
    stockees.AccentAffichage = true;
    // The file has to be written before the form is shown. Building the form leaves the defaults
    // in place, as the comparison before show() proves; the stored values arrive with show(), so
    // code that runs between the two still sees defaults.
    QVERIFY(EnregistrerExtras(stockees, nullptr));

    TPortelecteurForm f;
    QCOMPARE(f.extras(), Extras());
    f.show();
    QCOMPARE(f.extras(), stockees);
    // The dialog opens on them.
    PendantLeDialogue([](TPreferences &d) {
        QVERIFY(Enfant<QRadioButton>(d, "rbIntegre")->isChecked());
        QVERIFY(Enfant<QCheckBox>(d, "cbAccent")->isChecked());
        d.reject();
    });
    f.MenuPreferencesClick();
    QCOMPARE(f.extras(), stockees);
}

void TestPreferences::verificationEtClavierMidi()
{
    Extras extras;
    TPreferences preferences(extras);
    // Two keyboards plugged in; the lists are made afresh at each opening.
    preferences.setListeMidi([] {
        Appareils claviers;
        claviers.liste = {{QStringLiteral("Piano:Piano MIDI 1 20:0"),
                           QStringLiteral("Piano:Piano MIDI 1 20:0")},
                          {QStringLiteral("Orgue:out"), QStringLiteral("Orgue:out")}};
        return claviers;
    });
    PendantLeDialogue([](TPreferences &d) {
        auto *verification = Enfant<QComboBox>(d, "cbVerification");
        QCOMPARE(verification->count(), 5);
        QCOMPARE(verification->currentText(), QStringLiteral("non"));
        // The octave can be ignored only by the inputs that hear it.
        QVERIFY(!Enfant<QCheckBox>(d, "cbOctaveIgnoree")->isEnabled());
        // Comes before the clicks on the octave box, which is disabled while the check is set to
        // "non" and would ignore them.
        verification->setCurrentIndex(2);
        QCOMPARE(verification->currentText(), QStringLiteral("clavier MIDI"));
        QVERIFY(Enfant<QCheckBox>(d, "cbOctaveIgnoree")->isEnabled());
        Enfant<QCheckBox>(d, "cbOctaveIgnoree")->click();
        Enfant<QCheckBox>(d, "cbAMonRythme")->click();
        Enfant<QCheckBox>(d, "cbInsister")->click();
        // The right name is shown unless the learner turns it off.
        QVERIFY(Enfant<QCheckBox>(d, "cbBonneReponse")->isChecked());
        Enfant<QCheckBox>(d, "cbBonneReponse")->click();
        // The instrument of the right note is chosen once the note is to be heard.
        auto *instrument = Enfant<QComboBox>(d, "cbInstrument");
        QCOMPARE(instrument->currentText(), QStringLiteral("Piano"));
        QVERIFY(!instrument->isEnabled());
        Enfant<QCheckBox>(d, "cbEntendreNote")->click();
        QVERIFY(instrument->isEnabled());
        instrument->setCurrentIndex(instrument->findText(QStringLiteral("Violoncelle")));
        auto *claviers = Enfant<QComboBox>(d, "cbClavierMidi");
        // Three entries for two keyboards, because the automatic choice always takes index 0. The
        // piano is then at 1 and the organ at 2, the one selected below and expected in
        // extras.ClavierMidi.
        QCOMPARE(claviers->count(), 3);
        QCOMPARE(claviers->itemText(0), QStringLiteral("le premier clavier trouvé"));
        claviers->setCurrentIndex(2);
        // isHidden() reports whether the label itself was hidden, whereas isVisible() would also
        // be false if only a parent were not showing.
        QVERIFY(Enfant<QLabel>(d, "lblEtatMidi")->isHidden());
        Enfant<QPushButton>(d, "btOk")->click();
    });
    QCOMPARE(preferences.exec(), int(QDialog::Accepted));
    QCOMPARE(extras.Verif, Verification::midi);
    QVERIFY(extras.OctaveIgnoree && extras.AMonRythme && extras.InsisterNotesDifficiles);
    QVERIFY(!extras.BonneReponse);
    QVERIFY(extras.EntendreNote);
    QCOMPARE(extras.Instrument, InstrumentNote::violoncelle);
    QCOMPARE(extras.ClavierMidi, QStringLiteral("Orgue:out"));
    QCOMPARE(Stockees(), extras);
    QSettings fichier(CheminDesReglages(), QSettings::IniFormat);
    // In the file, choices from a list are stored as words and yes/no settings as "1" or "0".
    // These exact spellings are what a later run has to recognise.
    QCOMPARE(fichier.value(QStringLiteral("Extras/Verification")).toString(),
             QStringLiteral("midi"));
    QCOMPARE(fichier.value(QStringLiteral("Extras/BonneReponse")).toString(), QStringLiteral("0"));
    QCOMPARE(fichier.value(QStringLiteral("Extras/EntendreNote")).toString(), QStringLiteral("1"));
    QCOMPARE(fichier.value(QStringLiteral("Extras/InstrumentNote")).toString(),
             QStringLiteral("violoncelle"));

    // No MIDI system now: the dialog says so, and the chosen keyboard is not forgotten.
    preferences.setListeMidi([] {
        Appareils claviers;
        claviers.message = QStringLiteral("Aucun système MIDI.");
        return claviers;
    });
    PendantLeDialogue([](TPreferences &d) {
        QCOMPARE(Enfant<QLabel>(d, "lblEtatMidi")->text(), QStringLiteral("Aucun système MIDI."));
        QVERIFY(!Enfant<QLabel>(d, "lblEtatMidi")->isHidden());
        // The "(absent)" mark belongs to the displayed text only. Pressing "Ok" here must store
        // the bare name again; if the shown text were saved, the keyboard would not be recognised
        // once plugged back in.
        QCOMPARE(Enfant<QComboBox>(d, "cbClavierMidi")->currentText(),
                 QStringLiteral("Orgue:out (absent)"));
        Enfant<QPushButton>(d, "btOk")->click();
    });
    preferences.exec();
    QCOMPARE(extras.ClavierMidi, QStringLiteral("Orgue:out"));
}

// Each row gives the name stored, the ports present and the texts expected. The automatic choice
// comes first, then the ports in their own order, then the stored name marked as absent if no port
// bears it: "C" with only "A" present gives three entries. An empty name means no choice was made,
// so it adds nothing.
void TestPreferences::choixDesClaviers_data()
{
    QTest::addColumn<QString>("choisi");
    QTest::addColumn<QStringList>("ports");
    QTest::addColumn<QStringList>("textes");
    QTest::newRow("nothing chosen, two keyboards")
            << QString() << QStringList{"A", "B"}
            << QStringList{"le premier clavier trouvé", "A", "B"};
    QTest::newRow("the chosen one is there")
            << "B" << QStringList{"A", "B"} << QStringList{"le premier clavier trouvé", "A", "B"};
    QTest::newRow("the chosen one is away")
            << "C" << QStringList{"A"}
            << QStringList{"le premier clavier trouvé", "A", "C (absent)"};
    QTest::newRow("no keyboard at all")
            << QString() << QStringList{} << QStringList{"le premier clavier trouvé"};
}

void TestPreferences::choixDesClaviers()
{
    QFETCH(QString, choisi);
    QFETCH(QStringList, ports);
    QFETCH(QStringList, textes);
    Extras extras;
    extras.ClavierMidi = choisi;
    ReglesPreferences regles(extras);
    regles.Ouvrir();
    Appareils claviers;
    for (const QString &nom : ports)
        claviers.liste.append({nom, nom});
    QStringList obtenus;
    for (const auto &choix : regles.ChoixDesClaviers(claviers))
        obtenus << choix.texte;
    QCOMPARE(obtenus, textes);
}

// The microphone's settings go to [Extras] with the others; the voice's state says what is
// missing before checking by voice can start.
void TestPreferences::microEtVoix()
{
    Extras extras;
    extras.Micro = QStringLiteral("alsa_input.usb-Micro");
    TPreferences preferences(extras);
    // An empty folder for the recordings, so the state of the voice does not depend on any made on
    // this machine. It is declared in the test, not in the action, because the dialog needs it for
    // as long as it is open.
    QTemporaryDir prises;
    preferences.setDossierVoix(prises.path());
    PendantLeDialogue([](TPreferences &d) {
        // The input chosen earlier is not plugged in (here, no sound server at all): it stays.
        auto *entree = Enfant<QComboBox>(d, "entreeMicro");
        QCOMPARE(entree->currentText(), QStringLiteral("alsa_input.usb-Micro (absente)"));
        auto *mode = Enfant<QComboBox>(d, "modeMicro");
        QCOMPARE(mode->currentText(), QStringLiteral("instrument à son fixe"));
        mode->setCurrentIndex(mode->findText(QStringLiteral("voix")));
        auto *transposition = Enfant<QComboBox>(d, "transpositionMicro");
        // Looked up by the data attached to the item, not by its text or position: 9 is the value
        // expected in extras.Transposition afterwards.
        transposition->setCurrentIndex(transposition->findData(9));
        // Only the beginning is compared, which leaves the rest of the sentence free to change; on
        // failure the whole text is printed.
        QVERIFY2(Enfant<QLabel>(d, "lblEtatVoix")
                         ->text()
                         .startsWith(QStringLiteral("Aucune prise utilisable pour « do »")),
                 qPrintable(Enfant<QLabel>(d, "lblEtatVoix")->text()));
        QCOMPARE(Enfant<QPushButton>(d, "btMaVoix")->text(), QStringLiteral("Ma voix…"));
        Enfant<QPushButton>(d, "btOk")->click();
    });
    QCOMPARE(preferences.exec(), int(QDialog::Accepted));
    QCOMPARE(extras.Micro, QStringLiteral("alsa_input.usb-Micro"));
    QCOMPARE(extras.MicroMode, ModeMicro::voix);
    QCOMPARE(extras.Transposition, 9);
    QCOMPARE(Stockees(), extras);
}

// Every control gets the height it needs, the wrapped texts set at the opening included.
void TestPreferences::rienNEstEcrase()
{
    Extras extras;
    TPreferences preferences(extras);
    QTemporaryDir prises;
    preferences.setDossierVoix(prises.path()); // no takes: the longest state of the voice
    preferences.setListeMidi([] {
        Appareils claviers;
        claviers.message = QStringLiteral("Aucun système MIDI sur cet ordinateur (ni séquenceur "
                                          "ALSA, ni serveur JACK) : le clavier MIDI ne peut pas "
                                          "répondre, les autres façons de répondre restent "
                                          "possibles.");
        return claviers;
    });
    PendantLeDialogue([](TPreferences &d) {
        // Sizes are meaningful only once the window is on screen and its layout has run; measured
        // earlier, the heights would be those from before the wrapped texts took their width.
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        for (QWidget *w : d.findChildren<QWidget *>()) {
            // Hidden widgets are not given a place by the layout. Group boxes and widgets with a
            // layout of their own are passed over because the controls inside them are measured
            // one by one.
            if (!w->isVisible() || qobject_cast<QGroupBox *>(w) || w->layout())
                continue;
            // A wrapped label needs more height the narrower it is, so its need is worked out at
            // the width it really received: a text that breaks into three lines there must have
            // room for three. Other controls have a fixed minimum.
            const int besoin = w->hasHeightForWidth() ? w->heightForWidth(w->width())
                                                      : w->minimumSizeHint().height();
            QVERIFY2(w->height() >= besoin,
                     qPrintable(QStringLiteral("%1 (%2): %3 pixels high, needs %4")
                                        .arg(w->objectName(),
                                             QString::fromLatin1(w->metaObject()->className()))
                                        .arg(w->height())
                                        .arg(besoin)));
        }
    });
    preferences.exec();
}

void TestPreferences::porteeAdapteeCocheeEtEnregistree()
{
    Extras extras;
    TPreferences preferences(extras);
    PendantLeDialogue([](TPreferences &d) {
        auto *adaptee = Enfant<QCheckBox>(d, "cbPorteeAdaptee");
        QVERIFY(adaptee);
        QCOMPARE(adaptee->text(), QStringLiteral("Taille de la portée : adaptée à la fenêtre"));
        // Off by default: the zoom level's pictures.
        QVERIFY(!adaptee->isChecked());
        adaptee->click();
        Enfant<QPushButton>(d, "btOk")->click();
    });
    QCOMPARE(preferences.exec(), int(QDialog::Accepted));
    QVERIFY(extras.PorteeAdaptee);
    QCOMPARE(Stockees(), extras);
    QSettings fichier(CheminDesReglages(), QSettings::IniFormat);
    QCOMPARE(fichier.value(QStringLiteral("Extras/PorteeAdaptee")).toString(), QStringLiteral("1"));

    // Shown as stored at the next opening, and turned off again.
    PendantLeDialogue([](TPreferences &d) {
        auto *adaptee = Enfant<QCheckBox>(d, "cbPorteeAdaptee");
        QVERIFY(adaptee->isChecked());
        adaptee->click();
        Enfant<QPushButton>(d, "btOk")->click();
    });
    QCOMPARE(preferences.exec(), int(QDialog::Accepted));
    QVERIFY(!Stockees().PorteeAdaptee);
}

namespace {

// Runs `action` on « Notes à travailler… » once it is open, then closes it if still open.
void PendantLeChoix(std::function<void(TNotesChoisies &)> action)
{
    // Call it from inside an action of PendantLeDialogue(), just before the click that opens the
    // chooser. That click returns only when the chooser closes, so the summary in the dialog can
    // be read on the very next line.
    QTimer::singleShot(0, [action] {
        // With two modal windows open, the active one is the innermost, hence the chooser and not
        // the preferences behind it.
        auto *choix = qobject_cast<TNotesChoisies *>(QApplication::activeModalWidget());
        if (!choix)
            QFAIL("« Notes à travailler… » is not open");
        action(*choix);
        if (choix->isVisible())
            choix->reject();
    });
}

// Notes are numbered by staff step, seven to an octave, with Do4 at 28: Mi4 is 30 and Sol6 is 28 +
// 14 + 4 = 46. With no offset the click lands on the head of the note; a failed check here leaves
// only this function, and the caller goes on.
void Cliquer(PorteeDeChoix *portee, NumeroNote note, QPoint decalage = {})
{
    const QPoint centre = portee->CentreDeNote(note);
    QVERIFY(portee->rect().contains(centre));
    QTest::mouseClick(portee, Qt::LeftButton, {}, centre + decalage);
}

} // namespace

void TestPreferences::notesATravaillerChoisiesSurLaPortee()
{
    Extras extras;
    TPreferences preferences(extras);
    preferences.setExercice(TypeDeCle::sol, 46, 28); // Do4 to Sol6, given upside down
    // The journal: La5 answered wrong more often than right.
    preferences.setStatistiques([](TypeDeCle, NumeroNote, NumeroNote) {
        return std::vector<StatistiqueNote>{{41, 2, 4, 1, 1800}, {30, 20, 0, 0, 700}};
    });
    PendantLeDialogue([](TPreferences &d) {
        auto *resume = Enfant<QLabel>(d, "lblNotesChoisies");
        QCOMPARE(resume->text(), QStringLiteral("toutes les notes de l'étendue"));
        PendantLeChoix([](TNotesChoisies &choix) {
            auto *portee = choix.Portee();
            auto *texte = Enfant<QLabel>(choix, "lblResume");
            QCOMPARE(texte->text(),
                     QStringLiteral(
                             "Aucune note choisie : toutes les notes de l'étendue seront tirées."));
            Cliquer(portee, 30);                // Mi4 on its head
            Cliquer(portee, 46, QPoint(3, 60)); // Sol6, below its head in its column
            Cliquer(portee, 31);                // Fa4, then again: not chosen
            Cliquer(portee, 31);
            QCOMPARE(texte->text(), QStringLiteral("2 notes choisies."));
            choix.accept();
        });
        Enfant<QPushButton>(d, "btNotesChoisies")->click();
        QCOMPARE(resume->text(), QStringLiteral("Mi4 · Sol6"));

        // A preset replaces the choice; « Annuler » forgets it.
        PendantLeChoix([](TNotesChoisies &choix) {
            // Of the two notes in the statistics only 41 comes back as weak; 30, with its 20 and
            // no errors, does not. The next preset must drop 41 rather than add to it, leaving the
            // five staff lines, two steps apart from Mi4 (30) to Fa5 (38).
            Enfant<QPushButton>(choix, "btNotesFaibles")->click();
            QCOMPARE(choix.Choisies(), std::vector<NumeroNote>{41});
            Enfant<QPushButton>(choix, "btLignes")->click();
            QCOMPARE(choix.Choisies(), (std::vector<NumeroNote>{30, 32, 34, 36, 38}));
            choix.reject();
        });
        Enfant<QPushButton>(d, "btNotesChoisies")->click();
        QCOMPARE(resume->text(), QStringLiteral("Mi4 · Sol6"));
        Enfant<QPushButton>(d, "btOk")->click();
    });
    QCOMPARE(preferences.exec(), int(QDialog::Accepted));
    QCOMPARE(extras.NotesChoisies, (std::vector<NumeroNote>{30, 46}));
    QCOMPARE(Stockees(), extras);
    QSettings fichier(CheminDesReglages(), QSettings::IniFormat);
    // The file separates the names with a plain space, while the label in the dialog puts a dot
    // between them.
    QCOMPARE(fichier.value(QStringLiteral("Extras/NotesChoisies")).toString(),
             QStringLiteral("Mi4 Sol6"));
}

void TestPreferences::notationChoisieEtEnregistree()
{
    Extras extras;
    TPreferences preferences(extras);
    preferences.setExercice(TypeDeCle::sol, 28, 46);
    PendantLeDialogue([](TPreferences &d) {
        auto *cle = Enfant<QComboBox>(d, "cbCle");
        auto *armure = Enfant<QComboBox>(d, "cbArmure");
        auto *alterations = Enfant<QComboBox>(d, "cbAlterations");
        QVERIFY(cle && armure && alterations);
        // At their defaults: the plain staff of the training parameters.
        QCOMPARE(cle->currentText(), QStringLiteral("Celle des paramètres (sol ou fa)"));
        QCOMPARE(armure->currentText(), QStringLiteral("Do majeur"));
        QCOMPARE(alterations->currentText(), QStringLiteral("Aucune"));
        QCOMPARE(armure->count(), 16); // fifteen keys and a key at random
        // Items are found by their text. An unknown text would give index -1 and clear the combo,
        // which the checks on extras after closing would reveal.
        cle->setCurrentIndex(cle->findText(QStringLiteral("Ut 3e (alto)")));
        armure->setCurrentIndex(armure->findText(QStringLiteral("Au hasard à chaque exercice")));
        alterations->setCurrentIndex(alterations->findText(QStringLiteral("Fréquentes")));
        Enfant<QPushButton>(d, "btOk")->click();
    });
    QCOMPARE(preferences.exec(), int(QDialog::Accepted));
    QCOMPARE(extras.Cle, CleChoisie::ut3);
    QVERIFY(extras.ArmureAuHasard);
    QCOMPARE(extras.Alterations, NiveauAlterations::frequentes);
    QCOMPARE(Stockees(), extras);
    QSettings fichier(CheminDesReglages(), QSettings::IniFormat);
    QCOMPARE(fichier.value(QStringLiteral("Extras/Cle")).toString(), QStringLiteral("ut3"));
    // In memory the random key is a separate flag beside Armure, but both share this one entry in
    // the file. Choosing a fixed key later therefore has to clear the flag, as the end of the test
    // verifies.
    QCOMPARE(fichier.value(QStringLiteral("Extras/Armure")).toString(), QStringLiteral("hasard"));

    // Shown as stored at the next opening; seven flats chosen.
    PendantLeDialogue([](TPreferences &d) {
        auto *armure = Enfant<QComboBox>(d, "cbArmure");
        QCOMPARE(Enfant<QComboBox>(d, "cbCle")->currentText(), QStringLiteral("Ut 3e (alto)"));
        QCOMPARE(armure->currentText(), QStringLiteral("Au hasard à chaque exercice"));
        // « Notes à travailler… » shows its staff in the key being chosen: the seven flats
        // stand between the clef and the first note.
        int premiere = 0;
        // Writing to premiere by reference is possible because the click below returns only after
        // the chooser has closed, while the variable is still alive. The second chooser takes a
        // copy, made after the first has filled it in.
        PendantLeChoix([&premiere](TNotesChoisies &choix) {
            premiere = choix.Portee()->CentreDeNote(28).x();
            choix.reject();
        });
        Enfant<QPushButton>(d, "btNotesChoisies")->click();
        armure->setCurrentIndex(armure->findText(QStringLiteral("7 bémols (Do♭ majeur)")));
        PendantLeChoix([premiere](TNotesChoisies &choix) {
            const int apres = choix.Portee()->CentreDeNote(28).x();
            QVERIFY2(apres > premiere + 40,
                     qPrintable(QStringLiteral("%1 %2").arg(premiere).arg(apres)));
            choix.reject();
        });
        Enfant<QPushButton>(d, "btNotesChoisies")->click();
        Enfant<QPushButton>(d, "btOk")->click();
    });
    QCOMPARE(preferences.exec(), int(QDialog::Accepted));
    // Flats count as negative, so seven of them are stored as -7.
    QCOMPARE(Stockees().Armure, -7);
    QVERIFY(!Stockees().ArmureAuHasard);
}

void TestPreferences::grandePorteeEtSesEtendues()
{
    Extras extras;
    TPreferences preferences(extras);
    PresentateurEnregistreur presentateur;
    preferences.setPresentateur(&presentateur);
    PendantLeDialogue([](TPreferences &d) {
        auto *cle = Enfant<QComboBox>(d, "cbCle");
        auto *solBasse = Enfant<QComboBox>(d, "cbEtendueSolBasse");
        auto *solHaute = Enfant<QComboBox>(d, "cbEtendueSolHaute");
        auto *faBasse = Enfant<QComboBox>(d, "cbEtendueFaBasse");
        auto *faHaute = Enfant<QComboBox>(d, "cbEtendueFaHaute");
        QVERIFY(cle && solBasse && solHaute && faBasse && faHaute);
        // Named as they sound; usable only once the grand staff is chosen.
        QCOMPARE(solBasse->currentText(), QStringLiteral("Do4"));
        QCOMPARE(solHaute->currentText(), QStringLiteral("Sol5"));
        QCOMPARE(faBasse->currentText(), QStringLiteral("Sol2"));
        QCOMPARE(faHaute->currentText(), QStringLiteral("Do4"));
        QVERIFY(!faBasse->isEnabled());
        cle->setCurrentIndex(cle->findText(QStringLiteral("Grande portée (piano)")));
        QVERIFY(faBasse->isEnabled() && solHaute->isEnabled());
        solHaute->setCurrentIndex(solHaute->findText(QStringLiteral("La5")));
        faBasse->setCurrentIndex(faBasse->findText(QStringLiteral("Mi2")));
        Enfant<QPushButton>(d, "btOk")->click();
    });
    QCOMPARE(preferences.exec(), int(QDialog::Accepted));
    QVERIFY(presentateur.messages.isEmpty());
    QCOMPARE(extras.Cle, CleChoisie::piano);
    QCOMPARE(TexteDEtendue(extras.EtendueSol), QStringLiteral("Do4 La5"));
    // The bass range is kept as written on a treble staff, two octaves or 14 steps above the
    // sound. Mi2 is 16 and becomes 30, Mi4; Do4 is 28 and becomes 42, Do6. The dialog shows the
    // sounding names, so each passage between the two has to convert.
    QCOMPARE(TexteDEtendue(extras.EtendueFa), QStringLiteral("Mi4 Do6")); // written, Mi2 sounding
    QCOMPARE(Stockees(), extras);

    // A range upside down is refused, once, in French, and the one before is kept.
    PendantLeDialogue([](TPreferences &d) {
        // Ré4 is one step above the highest bass note, still Do4, which is the smallest way to
        // turn the range upside down.
        Enfant<QComboBox>(d, "cbEtendueFaBasse")
                ->setCurrentIndex(
                        Enfant<QComboBox>(d, "cbEtendueFaBasse")->findText(QStringLiteral("Ré4")));
        Enfant<QPushButton>(d, "btOk")->click();
    });
    // A refused range does not hold the dialog open: it closes as accepted, the bass range keeps
    // its earlier value and the chosen clef stays as it was. The single message counted next comes
    // from this opening, since the list was empty after the first.
    QCOMPARE(preferences.exec(), int(QDialog::Accepted));
    QCOMPARE(presentateur.messages.size(), 1);
    QCOMPARE(presentateur.messages.first(),
             QStringLiteral("Grande portée, portée de fa : la note la plus basse (Ré4) est "
                            "au-dessus de la plus haute (Do4). L'étendue précédente (Mi2 à Do4) "
                            "est conservée ; choisissez une note la plus basse au-dessous de la "
                            "plus haute."));
    QCOMPARE(TexteDEtendue(Stockees().EtendueFa), QStringLiteral("Mi4 Do6"));
    QCOMPARE(Stockees().Cle, CleChoisie::piano);
}

void TestPreferences::tientDansUnPetitEcran()
{
    // On a 1024 × 768 screen every control is reached by scrolling, and the dialog fits.
    Extras extras;
    TPreferences preferences(extras);
    PendantLeDialogue([](TPreferences &d) {
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        const QRect ecran = d.screen()->availableGeometry();
        QVERIFY(d.height() <= ecran.height());
        auto *defilement = Enfant<QScrollArea>(d, "defilementPreferences");
        QVERIFY(defilement);
        // The settings lie inside the scrolling area and "Ok" outside it, so the button stays in
        // sight however far the learner has scrolled.
        QVERIFY(defilement->isAncestorOf(Enfant<QComboBox>(d, "cbEtendueFaHaute")));
        QVERIFY(defilement->isAncestorOf(Enfant<QCheckBox>(d, "cbAccent")));
        QVERIFY(!defilement->isAncestorOf(Enfant<QPushButton>(d, "btOk")));
        Enfant<QPushButton>(d, "btAnnuler")->click();
    });
    preferences.exec();
}

void TestPreferences::laMoletteDefileSansChangerLesChoix()
{
    // Scrolling down over a combo the learner has not clicked scrolls the dialog and leaves
    // the choice alone; once clicked, the combo takes the wheel as usual.
    Extras extras;
    TPreferences preferences(extras);
    PendantLeDialogue([](TPreferences &d) {
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        d.resize(d.width(), 400); // short enough to scroll on any screen
        auto *defilement = Enfant<QScrollArea>(d, "defilementPreferences");
        auto *combo = Enfant<QComboBox>(d, "cbVerification");
        QVERIFY(defilement && combo && combo->count() > 1);
        // Starts at the first item, so that a turn of the wheel downwards has a next item to go to
        // and a wrongly accepted event would show.
        combo->setCurrentIndex(0);
        // The resize takes effect only as events are processed, so the range of the scroll bar is
        // awaited rather than read at once. Without room to scroll, the check on its position
        // could not succeed.
        QTRY_VERIFY(defilement->verticalScrollBar()->maximum() > 0);
        defilement->verticalScrollBar()->setValue(0);
        // Sends one notch downwards, -120 in Qt's units, to the middle of the combo. Delivery is
        // immediate, and an event the combo ignores passes on to its parents until the scrolling
        // area takes it.
        const auto tourner = [combo] {
            const QPointF ici(combo->width() / 2.0, combo->height() / 2.0);
            QWheelEvent molette(ici,
                                combo->mapToGlobal(ici),
                                QPoint(),
                                QPoint(0, -120),
                                Qt::NoButton,
                                Qt::NoModifier,
                                Qt::NoScrollPhase,
                                false);
            QApplication::sendEvent(combo, &molette);
        };
        const int choix = combo->currentIndex();
        const int position = defilement->verticalScrollBar()->value();
        tourner();
        QCOMPARE(combo->currentIndex(), choix);
        QVERIFY(defilement->verticalScrollBar()->value() != position);
        combo->setFocus();
        // Focus is granted only once the window is active, which may take a few turns of the event
        // loop. Turning the wheel too early would repeat the unfocused case.
        QTRY_VERIFY(combo->hasFocus());
        tourner();
        QCOMPARE(combo->currentIndex(), choix + 1);
        Enfant<QPushButton>(d, "btAnnuler")->click();
    });
    preferences.exec();
}

void TestPreferences::notesATravaillerSurLaGrandePortee_data()
{
    QTest::addColumn<int>("preset");
    QTest::addColumn<QString>("notes"); // as they sound

    using P = ReglesNotesChoisies::Preset;
    // Treble Do4 to Sol5, bass Sol2 to Do4: Do4 stands on the treble staff, with its ledger line.
    QTest::newRow("lines of both staves")
            << int(P::lignes) << "Sol2 · Si2 · Ré3 · Fa3 · La3 · Mi4 · Sol4 · Si4 · Ré5 · Fa5";
    QTest::newRow("spaces of both staves")
            << int(P::interlignes) << "La2 · Do3 · Mi3 · Sol3 · Fa4 · La4 · Do5 · Mi5";
    // The bass staff's Si3 stands just above its top line, with none.
    QTest::newRow("ledger lines: Do4 alone") << int(P::lignesSupplementaires) << "Do4";
}

void TestPreferences::notesATravaillerSurLaGrandePortee()
{
    QFETCH(int, preset);
    QFETCH(QString, notes);
    // Both ranges are given as written: the treble as it sounds, the bass 14 steps above its
    // sound, so 32 to 42 means Sol2 (18) to Do4 (28).
    const EtenduePortee sol{28, 39};
    const EtenduePortee fa{32, 42};
    ReglesNotesChoisies regles(TypeDeCle::sol, 18, 39, {});
    regles.setPiano(sol, fa);
    // The staves together cover 18 to 39, which makes 39 - 18 + 1 = 22 notes. Do4 lies in both
    // ranges and must be offered once only; counted twice, it would give 23.
    QCOMPARE(regles.Offertes().size(), std::size_t(22));
    QVERIFY(regles.Appliquer(ReglesNotesChoisies::Preset(preset)).isEmpty());
    QCOMPARE(ResumeDesNotesChoisies(regles.Choisies()), notes);

    // Drawn on the grand staff: every note offered has its head, the bass staff's below.
    std::vector<NoteDessinee> dessinees;
    for (NumeroNote n : regles.Offertes())
        dessinees.push_back({n, Qt::black, QString(), QString()});
    const DessinProgres dessin
            = DessinerNotesGravees(TypeDeCle::sol, dessinees, Qt::white, 1, regles.Piano());
    QVERIFY(!dessin.image.isNull());
    QCOMPARE(dessin.centres.size(), dessinees.size());
    // Si3 (27), the bass staff's highest, stands below Do4 (28), the treble's lowest.
    QVERIFY(dessin.centres[27 - 18].y() > dessin.centres[28 - 18].y());
    QVERIFY(dessin.centres[0].y() > dessin.centres[27 - 18].y());
}

// Provides main() with the QApplication that widgets need. The include after it is required
// because a class with Q_OBJECT is declared in a .cpp file: it brings in the generated code
// through which QtTest finds the slots.
QTEST_MAIN(TestPreferences)
#include "tst_preferences.moc"
