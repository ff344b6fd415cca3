#pragma once

#include <QString>

// Where the program keeps what it writes, as the help names it.
struct DossiersDuProgramme
{
    QString reglages;
    QString journal;
    QString prises;
};

// The short help that F1 and « Aide » open, in rich text: the keys, the ways of checking
// answers, where settings and records live.
QString TexteDeLAide(const DossiersDuProgramme &dossiers);
