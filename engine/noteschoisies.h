#pragma once

#include "engine/ponderation.h"
#include "settings/parametres.h"

#include <span>
#include <vector>

// The presets of « Notes à travailler… », each the notes of [bas, haut] (either order) that it
// picks, ascending, on a staff whose bottom line is the note `ligneDuBas`
// (NumeroLigneDuBasDe).
namespace NotesATravailler {

// On the five lines.
std::vector<NumeroNote> Lignes(NumeroNote ligneDuBas, NumeroNote bas, NumeroNote haut);
// In the four spaces between them.
std::vector<NumeroNote> Interlignes(NumeroNote ligneDuBas, NumeroNote bas, NumeroNote haut);
// Those that need a ledger line, on it or beyond it.
std::vector<NumeroNote>
LignesSupplementaires(NumeroNote ligneDuBas, NumeroNote bas, NumeroNote haut);

// The learner's weak notes, as the journal's latest answers tell: those of the range answered
// at least MinReponses times, of which at least a fifth were wrong or missed.
constexpr int MinReponses = 3;
std::vector<NumeroNote>
Faibles(std::span<const StatistiqueNote> statistiques, NumeroNote bas, NumeroNote haut);

} // namespace NotesATravailler
