#pragma once

#include "app/reponses.h"
#include "engine/aleatoire.h"
#include "engine/exercice.h"
#include "settings/extras.h"
#include "settings/parametres.h"
#include "sound/lecteurson.h"
#include "sound/metronomeintegre.h"

#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QRect>
#include <QTimer>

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

// The main window: the staff, "Lancer"/"Stopper", "Quitter" and the menus.
class TPortelecteurForm : public QMainWindow
{
    Q_OBJECT

public:
    explicit TPortelecteurForm(QWidget *parent = nullptr);
    ~TPortelecteurForm() override;

    Parametres &parametres() { return m_parametres; }
    // The program's own settings, loaded at the first activation and set in "Préférences…".
    Extras &extras() { return m_extras; }
    // The integrated metronome: when its clicks are heard, for the inputs that must not take
    // them for answers.
    const MetronomeIntegre &metronome() const { return m_metronome; }
    Exercice &exercice() { return m_exercice; }
    // The answers of a checked exercise.
    GestionDesReponses &reponses() { return m_reponses; }
    QTimer &Timer1() { return m_timer1; }

    // The options dialog, created after this window; shown by "&Paramètres".
    void setOptions(QDialog *options) { m_options = options; }
    // Replaces the external-player sound (benchmarks and tests).
    void setLecteur(LecteurDeSon *lecteur);

    void FormActivate();
    void btLancerClick();
    void Timer1Timer();
    void MenuParamsClick();
    void MenuPreferencesClick();
    void MenuProgresClick();
    void MenuAproposClick();
    void MenuQuitterClick();
    void BtQuitterClick();
    void TroncCommunQuitter();

    bool EnCours() const;

signals:
    // A display was drawn and handed to Image1.
    void affichageMontre(Instant quand);

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override; // FormCloseQuery

private:
    void FormCreate();
    void AfficherSurface();
    // A box that says `message` unless `boite` is still open, without stopping anything.
    void
    MontrerUneFois(QPointer<QMessageBox> &boite, QMessageBox::Icon icone, const QString &message);
    void SignalerErreurSon(const QString &message);
    // The metronome of a run: the external player, or the integrated output whose stream the
    // ticks then follow, or nothing when its sound cannot be read.
    void DemarrerMinuterie();
    void ArreterMetronomeIntegre();
    std::chrono::microseconds AvantLeTop() const;
    bool TopEchu();
    void ProgrammerTop();
    LecteurDeSon &LecteurDuTop();
    // Answers checked: the note buttons, the score line, the "?" of an unsure name, the next
    // display as soon as the reader has named every note.
    void MontrerLaVerification();
    void ActualiserLeScore();
    void MontrerIncertitude();
    void AffichageSuivant();
    void Avertir(const QString &message);

    std::unique_ptr<Ui::TPortelecteurForm> ui;
    Parametres m_parametres;
    GenerateurSysteme m_generateur{GenerateurSysteme::GraineDeLHorloge()};
    Exercice m_exercice{m_parametres, m_generateur};
    LecteurExterne m_lecteurExterne;
    LecteurDeSon *m_lecteur = &m_lecteurExterne;
    Extras m_extras;
    MetronomeIntegre m_metronome;
    LecteurMuet m_lecteurMuet;
    enum class SourceDesTops : quint8 { minuterie, flux, muette };
    SourceDesTops m_sourceDesTops = SourceDesTops::minuterie;
    qint64 m_top = 0; // the next tick, when they follow the stream
    QTimer m_timer1;
    QShortcut *m_ctrlT = nullptr;
    QDialog *m_options = nullptr;
    QPointer<QMessageBox> m_boiteErreurSon;
    QPointer<QMessageBox> m_boiteAvertissement;
    GestionDesReponses m_reponses{m_exercice, m_parametres, m_extras, m_metronome};
    RangeeDeNotes *m_notes = nullptr;
    QLabel *m_score = nullptr;
    QLabel *m_incertitude = nullptr;
    bool m_dejaActivee = false;
};
