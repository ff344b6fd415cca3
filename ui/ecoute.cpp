/*
 * Looks up each function of the module "ecoute" by name at the moment it is needed, and turns a
 * failed lookup into null or false, with erreur or raison handed to the loader for the
 * explanation.
 */
#include "ui/ecoute.h"

#include "commun/modules.h"

ReglagesEcoute *CreerReglagesMicro(QWidget *parent, QString *erreur)
{
    auto *fabrique
            = PointDEntree<FabriqueReglagesMicro>("ecoute", "portelecteur_reglages_micro", erreur);
    return fabrique ? fabrique(parent) : nullptr;
}

bool EnregistrerMaVoix(QWidget *parent,
                       const QString &dossier,
                       const QString &source,
                       bool *adapterVoix,
                       QString *erreur)
{
    auto *fenetre = PointDEntree<FenetreMaVoix>("ecoute", "portelecteur_ma_voix", erreur);
    if (!fenetre)
        return false;
    // The window returns nothing, so true means it was called, not that a take was recorded.
    fenetre(parent, &dossier, &source, adapterVoix);
    return true;
}

bool VoixEnregistree(const QString &dossier, bool alterations, QString *raison)
{
    auto *etat = PointDEntree<EtatDeLaVoix>("ecoute", "portelecteur_voix_prete", raison);
    return etat && etat(&dossier, alterations, raison);
}
