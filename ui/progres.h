#pragma once

class Journal;
class QWidget;
struct Parametres;

// « Progrès » comes with the module "progres" (it needs Qt Charts), loaded the first time it is
// opened. Shows a new progress window over `parent`, not modal, freed when closed; says why
// when the module cannot be loaded. `gravee`: its staff engraved as the staff that fills the
// window.
void OuvrirProgres(Journal &journal,
                   const Parametres &parametres,
                   QWidget *parent,
                   bool gravee = false);

// The module's entry point.
using FenetreProgres
        = void(Journal *journal, const Parametres *parametres, QWidget *parent, bool gravee);
