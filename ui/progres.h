#pragma once

class Journal;
class QWidget;
struct Extras;
struct Parametres;

// « Progrès » comes with the module "progres" (it needs Qt Charts), loaded the first time it is
// opened. Shows a new progress window over `parent`, not modal, freed when closed; says why
// when the module cannot be loaded. Its staff is engraved as the staff that fills the window
// when `extras` says so, in the clef in force and the key of `extras`.
void OuvrirProgres(Journal &journal,
                   const Parametres &parametres,
                   const Extras &extras,
                   QWidget *parent);

// The module's entry point.
using FenetreProgres = void(Journal *journal,
                            const Parametres *parametres,
                            const Extras *extras,
                            QWidget *parent);
