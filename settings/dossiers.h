#pragma once

#include <QString>

// The user's home folder, always ending in "/": $HOME, else the home of the user's account
// entry, else "/".
QString GetUserPath();

// The program's data folder, for what it keeps of the learner's work (the practice journal, the
// takes of their voice): ~/.local/share/Portelecteur, under $XDG_DATA_HOME when it is set. The
// same whatever the application's organisation, unlike Qt's AppDataLocation.
QString DossierDesDonnees();

// Where the takes of the learner's voice live: the data folder's "voix"
// (~/.local/share/Portelecteur/voix).
QString DossierDesPrises();
