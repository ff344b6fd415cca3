#include "ui/presentateur.h"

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
    // Messages may quote the user's own texts (a file's path): never read them as markup.
    boite.setTextFormat(Qt::PlainText);
    boite.exec();
}

PresentateurMessages &PresentateurParDefaut()
{
    static PresentateurBoiteModale presentateur;
    return presentateur;
}
