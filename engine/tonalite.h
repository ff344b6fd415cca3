#pragma once

#include "engine/aleatoire.h"
#include "settings/extras.h"
#include "settings/parametres.h"

#include <QString>

#include <array>
#include <span>

enum class Signe : quint8;

// The clef a display is written in: the training parameters' own, unless "Préférences…" chooses
// another.
TypeDeCle CleEnVigueur(TypeDeCle specifiee, CleChoisie choisie);

// The key of `armure` sharps (positive) or flats (negative): what it adds, in semitones, to the
// natural note `note`.
int AlterationDeLArmure(int armure, NumeroNote note);

// "Do majeur", "3 dièses (La majeur)", "1 bémol (Fa majeur)"…
QString NomDeLArmure(int armure);

// The staff steps above the bottom line where each sign of the key stands, in the order they are
// written; the first |armure| are used. The staircase of each clef keeps every sign on the staff.
std::array<int, 7> PasDeLArmure(TypeDeCle cle, int armure);

// The note number on the bottom line of each clef. The C clefs and the octave treble clef are
// numbered as near the treble clef's positions as their names allow (and sound an octave below
// what the treble clef's numbering says), as the bass clef is.
NumeroNote NumeroLigneDuBasDe(TypeDeCle cle);

// The name written under a note: its natural name and, when the key or an accidental alters it,
// "♯" or "♭".
QString NomAltere(NumeroNote note, int alteration);

// The accidentals of one bar of written notes, in the key `armure`. A note may change against the
// key at random (seldom or often after `niveau`), and a change holds for the same line or space
// until the end of the bar, as in printed music. For each note, `alterations` receives what the
// key and the bar's accidentals add to it, and `signes` what is engraved before it. Rests are
// given as false in `estNote`. With `aucune`, nothing is drawn from `generateur`.
void AltererMesure(int armure,
                   NiveauAlterations niveau,
                   std::span<const qint16> notes,
                   std::span<const bool> estNote,
                   GenerateurAleatoire &generateur,
                   std::span<qint8> alterations,
                   std::span<Signe> signes);
