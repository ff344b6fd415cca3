/*
 * Turns a verdict into a journal row, with -1 standing for no expected note and for no response
 * time when unanswered.
 */
#include "journal/commandes.h"

LigneJournal LigneDuVerdict(const Verdict &verdict)
{
    LigneJournal ligne;
    ligne.affichage = verdict.affichage;
    ligne.attendue = verdict.attendue ? int(*verdict.attendue) : -1;
    ligne.alterationAttendue = verdict.alterationAttendue;
    ligne.cle = verdict.cle;
    ligne.issue = verdict.issue;
    ligne.reponse = verdict.reponse;
    ligne.tempsMs = verdict.reponse ? verdict.tempsMs : -1;
    return ligne;
}
