/*
 * Opens the progress window through the entry point of a module loaded on demand, and shows the
 * reason in a message when that fails.
 */
#include "ui/progres.h"

#include "commun/modules.h"
#include "ui/presentateur.h"

void OuvrirProgres(Journal &journal,
                   const Parametres &parametres,
                   const Extras &extras,
                   QWidget *parent)
{
    QString erreur;
    auto *fenetre = PointDEntree<FenetreProgres>("progres", "portelecteur_progres", &erreur);
    if (fenetre)
        fenetre(&journal, &parametres, &extras, parent);
    else
        PresentateurParDefaut().Afficher(parent, erreur);
}
