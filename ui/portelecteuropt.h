#pragma once

#include "settings/parametres.h"

#include <QDialog>

#include <functional>
#include <memory>

class PresentateurMessages;
class QKeyEvent;
class QShowEvent;

namespace Ui {
class TPortelecteurOptions;
}

// The options dialog: shows the parameter set each time it opens and writes it back only when
// "Ok" finds every entry correct; exec() then returns Accepted. "Annuler" and the close box
// leave the parameter set as it was; Enter and Escape press neither button.
class TPortelecteurOptions : public QDialog
{
    Q_OBJECT

public:
    // Asks for an existing file from `dossier`, with the name filter `filtre`; empty when the
    // user cancels.
    using ChoixDeFichier = std::function<QString(
            QWidget *parent, const QString &dossier, const QString &filtre)>;

    explicit TPortelecteurOptions(Parametres &parametres, QWidget *parent = nullptr);
    ~TPortelecteurOptions() override;

    void setPresentateur(PresentateurMessages *presentateur);
    void setChoixDeFichier(ChoixDeFichier choix);

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void FormActivate();
    void cbTypeNotesChange(const QString &texte);
    void BtChFichierClick();
    void btOkClick();
    void BtAnnulerClick();

    std::unique_ptr<Ui::TPortelecteurOptions> m_ui;
    Parametres &m_parametres;
    PresentateurMessages *m_presentateur = nullptr;
    ChoixDeFichier m_choixDeFichier;
};
