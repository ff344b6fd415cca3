#include "ui/progres.h"

#include "commun/modules.h"
#include "ui/presentateur.h"

void OuvrirProgres(Journal &journal, const Parametres &parametres, QWidget *parent, bool gravee)
{
    QString erreur;
    auto *fenetre = PointDEntree<FenetreProgres>("progres", "portelecteur_progres", &erreur);
    if (fenetre)
        fenetre(&journal, &parametres, parent, gravee);
    else
        PresentateurParDefaut().Afficher(parent, erreur);
}
