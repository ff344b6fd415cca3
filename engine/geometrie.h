#pragma once

#include "settings/parametres.h"

#include <QtGlobal>

// Layout values of the zoom level in force, in pixels of the drawing surface (y grows
// downwards). All zero until a level has been applied.
struct Geometrie
{
    qint16 Espacement = 0;        // between two staff lines; one staff step is half of it
    qint16 PosiLigneDuBas = 0;    // y of the bottom line
    qint16 PosiLigneDuMilieu = 0; // notes above it turn their stems down
    qint16 PositionSilence = 0;   // top edge of every rest picture
    qint16 Separation = 0;        // entries of a bar stand Separation - 5 apart
    qint16 OrigineGauche = 0;     // left end of the staff lines and of the clef
    qint16 LgPetitTrait = 0;      // length of a ledger line
    qint16 PosiNomNoteY = 0;      // top of the note names under the staff
    qint16 OffsetGauche = 0;      // note x + OffsetGauche = left edge of its picture
    qint16 OffsetHaut = 0;        // note y + OffsetHaut = top edge of its picture
    qint16 LargeurCle = 0;        // width of the clef picture
    qint16 PosiCleFromLigneDuBas = 0;
    qint16 NumeroLigneDuBas = 0; // note number written on the bottom line
};

// Whether `niveau` is one of the three zoom levels (100, 150, 200).
bool EstUnNiveau(int niveau);

// The layout values of a zoom level and clef, `largeurCle` being the width of the clef picture
// just loaded. An unknown clef leaves the clef's three values as they are in `depart`.
Geometrie GeometrieDuNiveau(int niveau, TypeDeCle cle, qint16 largeurCle, Geometrie depart = {});

// y of the line or space on which note `numero` is written.
int OrdonneeDeNote(int numero, const Geometrie &g);
