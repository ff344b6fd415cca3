/*
 * Shows messages in a modal box, through one shared default presenter.
 */
#include "settings/presentateur.h"

#include <QGuiApplication>
#include <QMessageBox>

PresentateurMessages::~PresentateurMessages() = default;

void PresentateurBoiteModale::Afficher(QWidget *parent, const QString &message)
{
    QMessageBox boite(QMessageBox::NoIcon,
                      QGuiApplication::applicationDisplayName(),
                      message,
                      QMessageBox::Ok,
                      parent);
    boite.exec();
}

PresentateurMessages &PresentateurParDefaut()
{
    // Built on first call and kept until the program ends, so callers may hold its address.
    static PresentateurBoiteModale presentateur;
    return presentateur;
}
