#pragma once

#include "settings/extras.h"
#include "settings/parametres.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPoint>
#include <QString>

#include <optional>
#include <span>
#include <utility>
#include <vector>

// The layout of a staff of single notes with text under each, as « Progrès » and « Notes à
// travailler… » show them, in pixels of the widget.
namespace DessinDeNotes {
constexpr int Marge = 12;
constexpr int Pas = 48; // between two notes: room for "100 %" under each
constexpr int EcartDesTextes = 10;
QFont PoliceDesTextes();
} // namespace DessinDeNotes

// The staff of a clef with its notes drawn, and where each head landed.
struct DessinProgres
{
    QImage image;
    std::vector<QPoint> centres; // each note's head, from the range's low note upwards
};

// Notes engraved from the music font on a staff of `cle` with the signature of `armure`, one slot
// each from left to right, each head in its colour and two lines of text under it; the staff
// space of 150 % in `dpr` device pixels per pixel. Nothing for no note or more than a display
// holds.
struct NoteDessinee
{
    NumeroNote note = 0;
    QColor couleur;
    QString texte;
    QString legende;
};
// With `piano`, on the grand staff of these two ranges: each note, numbered as it sounds in the
// treble clef's numbering, on the staff that shows it (see PorteeDeLecture).
DessinProgres DessinerNotesGravees(TypeDeCle cle,
                                   std::span<const NoteDessinee> notes,
                                   const QColor &fond,
                                   qreal dpr,
                                   std::optional<std::pair<EtenduePortee, EtenduePortee>> piano
                                   = std::nullopt,
                                   int armure = 0);
