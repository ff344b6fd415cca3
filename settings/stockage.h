#pragma once

#include "settings/parametres.h"
#include "settings/registre.h"

#include <QString>

// Loads the stored settings into `p`. A value that is missing, of the wrong type or out of the
// range that the options dialog allows is skipped, and its parameter keeps its current value.
void RetrieveFromRegistry(Parametres &p, const QString &fichier = CheminDesReglages());

// Saves the whole parameter set, replacing the file in one step. On failure returns false and
// fills `messageErreur` (when given) with the French text to show, which names the file.
bool StoreInRegistry(const Parametres &p,
                     QString *messageErreur,
                     const QString &fichier = CheminDesReglages());
