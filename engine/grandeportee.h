#pragma once

#include "engine/aleatoire.h"
#include "settings/extras.h"
#include "settings/parametres.h"

// The grand staff: treble over bass, each with its own range. Its pitches are compared as they
// sound, numbered as the treble clef writes them (which is how it sounds); a note on the bass
// staff is written fourteen steps higher than it sounds in that numbering.
constexpr int DecalageDeLaPorteeFa = 14;

struct NoteDePortee
{
    NumeroNote note = 0; // as its own staff's clef writes it
    TypeDeCle cle = TypeDeCle::sol;

    bool operator==(const NoteDePortee &) const = default;
};

// The notes that either staff draws, as they sound: from the lower range's bottom to the upper
// range's top, whatever lies between them.
EtenduePortee EtendueSonnante(const EtenduePortee &sol, const EtenduePortee &fa);

// Where the sounding note `sonnante` is written: on the staff whose range holds it, on either at
// random when both do (one draw from `generateur`, only then), else on the staff whose range
// comes nearer.
NoteDePortee PlacerSurLaPortee(NumeroNote sonnante,
                               const EtenduePortee &sol,
                               const EtenduePortee &fa,
                               GenerateurAleatoire &generateur);

// Where a note is shown when it is not drawn: on the treble staff when its range holds it, else
// on the bass staff when its range does, else on the nearer.
NoteDePortee
PorteeDeLecture(NumeroNote sonnante, const EtenduePortee &sol, const EtenduePortee &fa);

// A note drawn uniformly among the notes of the two ranges (each once where they overlap), and
// placed on its staff.
NoteDePortee TirerSurLaPortee(const EtenduePortee &sol,
                              const EtenduePortee &fa,
                              GenerateurAleatoire &generateur);

// What a note sounds as, in the treble clef's numbering.
NumeroNote SonnanteDe(const NoteDePortee &note);
