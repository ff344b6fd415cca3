#pragma once

#include "engine/aleatoire.h"
#include "engine/exercice.h"
#include "settings/parametres.h"
#include "sound/lecteurson.h"

#include <QMainWindow>
#include <QPointer>
#include <QRect>
#include <QTimer>

#include <memory>

class QDialog;
class QMessageBox;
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
    Exercice &exercice() { return m_exercice; }
    QTimer &Timer1() { return m_timer1; }

    // The options dialog, created after this window; shown by "&Paramètres".
    void setOptions(QDialog *options) { m_options = options; }
    // Replaces the external-player sound (benchmarks and tests).
    void setLecteur(LecteurDeSon *lecteur);

    void FormActivate();
    void btLancerClick();
    void Timer1Timer();
    void MenuParamsClick();
    void MenuAproposClick();
    void MenuQuitterClick();
    void BtQuitterClick();
    void TroncCommunQuitter();

    bool EnCours() const;

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override; // FormCloseQuery

private:
    void FormCreate();
    void AfficherSurface();
    void SignalerErreurSon(const QString &message);

    std::unique_ptr<Ui::TPortelecteurForm> ui;
    Parametres m_parametres;
    GenerateurSysteme m_generateur{GenerateurSysteme::GraineDeLHorloge()};
    Exercice m_exercice{m_parametres, m_generateur};
    LecteurExterne m_lecteurExterne;
    LecteurDeSon *m_lecteur = &m_lecteurExterne;
    QTimer m_timer1;
    QShortcut *m_ctrlT = nullptr;
    QDialog *m_options = nullptr;
    QPointer<QMessageBox> m_boiteErreurSon;
    bool m_dejaActivee = false;
};
