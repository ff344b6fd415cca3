#pragma once

#include "settings/parametres.h"

#include <QRect>

#include <array>
#include <optional>

// What is engraved before a note: nothing, or an accidental against the key.
enum class Signe : quint8 { aucun, diese, bemol, becarre };

// One entry as a display drew it: where it stands and what it is.
struct EntreeAffichee
{
    qint16 mesure = 0; // the bar within the display, from 1
    qint16 note = 0;   // note number (meaningless for a rest)
    TypeDeNote type = TypeDeNote::noire;
    qint16 x = 0; // the entry's slot
    QRect tete;   // the head's rectangle on the surface; empty for a rest
    QRect glyphe; // the whole picture drawn for it (head, stem, flags), on the surface
    // Semitones that the key and the bar's accidentals add to the written note: −1, 0 or +1.
    qint8 alteration = 0;
    Signe signe = Signe::aucun;
    // On the grand staff, the clef of the staff it is written on (its number is that clef's);
    // none on a single staff, whose clef is the exercise's.
    std::optional<TypeDeCle> cle = std::nullopt;
};

// What one display drew, entry by entry from left to right, in fixed arrays like the display
// memory: four bars of sixteen entries at most.
struct ContenuAffichage
{
    static constexpr int Capacite = 64;

    std::array<EntreeAffichee, Capacite> entrees{};
    int nb = 0;        // entries recorded
    int nbMesures = 0; // bars drawn

    void Vider()
    {
        nb = 0;
        nbMesures = 0;
    }
    void Ajouter(const EntreeAffichee &entree)
    {
        if (nb < Capacite)
            entrees[nb++] = entree;
    }
};
