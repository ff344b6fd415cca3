#pragma once

#include "app/conduite.h"

#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QRect>

#include <memory>

class QDialog;
class QLabel;
class RangeeDeNotes;
class QShortcut;
namespace Ui {
class TPortelecteurForm;
}

// Where the main window and its controls stand once it has been activated.
struct Disposition
{
    QRect fenetre; // outer size, the menu bar included
    int hautBoutons = 0;
    QRect image; // Image1, within the window
};

// The window spans the screen's width, 376 pixels high, vertically centred.
Disposition DispositionALActivation(const QSize &ecran);

// Where the controls stand in a central area of `centrale` pixels when the staff fills the
// window: the staff above, the buttons in a row below it, the score line at their right or, in a
// narrow window, on a row of its own.
struct DispositionAdaptee
{
    QRect image;
    QRect lancer;
    QRect notes;
    QRect quitter;
    QRect score;
};
DispositionAdaptee DisposerAdaptee(const QSize &centrale);
// The smallest central area at which every control stays whole.
QSize CentraleMinimaleAdaptee();

// The main window: the staff, "Lancer"/"Stopper", "Quitter" and the menus. It shows what the
// exercise's conduct (ConduiteExercice) says, and hands it the user's commands.
class TPortelecteurForm : public QMainWindow
{
    Q_OBJECT

public:
    explicit TPortelecteurForm(QWidget *parent = nullptr);
    ~TPortelecteurForm() override;

    Parametres &parametres() { return m_conduite.parametres(); }
    // The program's own settings, loaded at the first activation and set in "Préférences…".
    Extras &extras() { return m_conduite.extras(); }
    ConduiteExercice &conduite() { return m_conduite; }
    // The integrated metronome, once a run has made it.
    const MetronomeIntegre *metronome() const { return m_conduite.metronome(); }
    Exercice &exercice() { return m_conduite.exercice(); }
    // The answers of a checked exercise.
    GestionDesReponses &reponses() { return m_conduite.reponses(); }
    QTimer &Timer1() { return m_conduite.Timer1(); }

    // The options dialog, created after this window; shown by "&Paramètres".
    void setOptions(QDialog *options) { m_options = options; }
    // Replaces the external-player sound (benchmarks and tests).
    void setLecteur(LecteurDeSon *lecteur) { m_conduite.setLecteur(lecteur); }

    void FormActivate();
    void btLancerClick();
    void Timer1Timer();
    void MenuParamsClick();
    void MenuPreferencesClick();
    void MenuProgresClick();
    void MenuAproposClick();
    void MenuAideClick();
    void MenuQuitterClick();
    void BtQuitterClick();
    void TroncCommunQuitter();

    bool EnCours() const { return m_conduite.EnCours(); }

signals:
    // A display was drawn and handed to Image1.
    void affichageMontre(Instant quand);

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override; // FormCloseQuery
    // The summary's closing key or click; the keys typed to a message box during an exercise,
    // which are still answers.
    bool eventFilter(QObject *objet, QEvent *evenement) override;

private:
    void FormCreate();
    // The staff that fills the window: the controls laid out from the window's size, the
    // surface at the control's size and device pixels. Off, the layout of the activation.
    void AppliquerPorteeAdaptee();
    bool PorteeGravee();
    void DisposerLaFenetre();
    void AfficherSurface();
    // A box that says `message` unless `boite` is still open, without stopping anything.
    void
    MontrerUneFois(QPointer<QMessageBox> &boite, QMessageBox::Icon icone, const QString &message);
    void SignalerErreurSon(const QString &message);
    // Whether an exercise runs, as the buttons and the menus show it.
    void MontrerLEtat();
    void MontrerAffichage(Instant quand);
    // Answers checked: the note buttons, the score line, the "?" of an unsure name.
    void MontrerLaVerification();
    void ActualiserLeScore();
    void MontrerIncertitude();
    void Avertir(const QString &message);
    void MontrerLeBilan(const QString &texte);
    // The chosen input cannot answer: whether to start without checking.
    bool LancerSansVerifier(const QString &probleme);

    std::unique_ptr<Ui::TPortelecteurForm> ui;
    ConduiteExercice m_conduite;
    QShortcut *m_ctrlT = nullptr;
    QDialog *m_options = nullptr;
    QPointer<QMessageBox> m_boiteErreurSon;
    QPointer<QMessageBox> m_boiteAvertissement;
    QPointer<QMessageBox> m_aide;
    RangeeDeNotes *m_notes = nullptr;
    QLabel *m_score = nullptr;
    QLabel *m_incertitude = nullptr;
    QLabel *m_bilan = nullptr; // the summary of the checked run just stopped
    bool m_dejaActivee = false;
};
