#pragma once

#include "engine/geometrie.h"
#include "engine/images.h"

// Where the notes of a range are drawn on a surface of a given height. The layout values of a
// zoom level put the staff at a fixed height and the names at a fixed row below it: a range
// that reaches far above the staff may leave the surface, and one that reaches far below it
// runs into the names. This moves what must move, and only that.
struct PlacementDeLEtendue
{
    int decalage = 0;        // every y of the drawing moves down by this much
    qint16 PosiNomNoteY = 0; // top of the row of names
    bool nomsSurFond = true; // no note reaches the names: they may stand on their patch
};

// The highest and lowest rows that a display of notes from `bas` to `haut` (either way round)
// of kind `valeur` (`toutes`: any note value) can ink with the level's geometry and pictures:
// notes, stems, flags, ledger lines, rests, clef and staff.
struct EtendueEncree
{
    int haut = 0;
    int bas = 0;
};
EtendueEncree EncreDeLEtendue(
        const Geometrie &g, const ImagesGlyphes &images, int bas, int haut, TypeDeNote valeur);

// Moves the drawing down when its highest ink would leave the surface (never so far that the
// lowest ink leaves it), and puts the names below the lowest ink when the surface has room for
// them (`hauteurDesNoms` high); otherwise they keep their row and lose their patch. A range that
// fits is drawn exactly where the level puts it. A surface of no height changes nothing.
PlacementDeLEtendue PlacerEtendue(const Geometrie &g,
                                  const EtendueEncree &encre,
                                  int hauteurSurface,
                                  int hauteurDesNoms);

// The level's geometry with the placement applied.
Geometrie GeometriePlacee(Geometrie g, const PlacementDeLEtendue &placement);
