/*
 * Picks the notes of a range that a preset wants, by staff position or by past answers. The three
 * staff presets hand a test on the step above the bottom line to one shared loop, while the weak
 * notes come from filtering the statistics.
 */
#include "engine/noteschoisies.h"

#include <algorithm>

namespace NotesATravailler {

namespace {

// The notes of the range whose step above the bottom line passes `garder`.
template<typename Garder>
std::vector<NumeroNote> Parmi(NumeroNote ligneDuBas, NumeroNote bas, NumeroNote haut, Garder garder)
{
    std::vector<NumeroNote> notes;
    // Counting upwards from the lower bound gives ascending notes without a sort.
    for (int note = std::min(bas, haut); note <= std::max(bas, haut); ++note) {
        if (garder(note - int(ligneDuBas)))
            notes.push_back(NumeroNote(note));
    }
    return notes;
}

} // namespace

std::vector<NumeroNote> Lignes(NumeroNote ligneDuBas, NumeroNote bas, NumeroNote haut)
{
    return Parmi(
            ligneDuBas, bas, haut, [](int pas) { return pas >= 0 && pas <= 8 && pas % 2 == 0; });
}

std::vector<NumeroNote> Interlignes(NumeroNote ligneDuBas, NumeroNote bas, NumeroNote haut)
{
    // Testing against 0 rather than 1 is the form that also holds for negative odd steps, whose
    // remainder is -1.
    return Parmi(ligneDuBas, bas, haut, [](int pas) { return pas > 0 && pas < 8 && pas % 2 != 0; });
}

std::vector<NumeroNote>
LignesSupplementaires(NumeroNote ligneDuBas, NumeroNote bas, NumeroNote haut)
{
    // The space just below the staff and the one just above it need none.
    return Parmi(ligneDuBas, bas, haut, [](int pas) { return pas <= -2 || pas >= 10; });
}

std::vector<NumeroNote>
Faibles(std::span<const StatistiqueNote> statistiques, NumeroNote bas, NumeroNote haut)
{
    std::vector<NumeroNote> notes;
    for (const StatistiqueNote &s : statistiques) {
        const bool dansLEtendue = s.note >= std::min(bas, haut) && s.note <= std::max(bas, haut);
        // Integer form of "at least a fifth": one fault in 5 answers passes (5 >= 5), one in 6
        // does not (5 < 6).
        if (dansLEtendue && s.Reponses() >= MinReponses
            && 5 * (s.fausses + s.manquees) >= s.Reponses())
            notes.push_back(s.note);
    }
    std::sort(notes.begin(), notes.end());
    // unique drops only neighbouring duplicates, so the sort must come first.
    notes.erase(std::unique(notes.begin(), notes.end()), notes.end());
    return notes;
}

} // namespace NotesATravailler
