#pragma once

#include "commun/horloge.h"
#include "settings/entrees.h"
#include "settings/parametres.h"

#include <QString>

#include <chrono>
#include <optional>

// One answer of the learner, whatever the input. Inputs that hear only a name (the keyboard,
// the buttons, the voice) give a name; inputs that know the octave (a MIDI keyboard, a
// microphone) give a written pitch. A sound that no note of the staff names (a sharp or a flat,
// a key below Do0) is still an answer, and always a wrong one.
struct Reponse
{
    enum class Genre : quint8 {
        nom,     // `valeur` is the name's index, 0 (Do) to 6 (Si)
        hauteur, // `valeur` is a note number
        sansNom  // `valeur` is the MIDI number of the sound (60 is Do4)
    };

    Genre genre = Genre::nom;
    qint16 valeur = 0;
    EntreeReponse entree = EntreeReponse::clavier;
    Instant instant{};
};

// What became of an expected note, or of an answer that found none.
enum class IssueReponse : quint8 { juste, fausse, manquee, extra };

// MIDI numbers count semitones, 60 being Do4 (middle C) and 69 La4 at 440 Hz. The program's
// note numbers count the natural notes from Do0 (0) to Si9 (69), that is MIDI 12 to 131: the
// white keys from MIDI 12 to 127 (Do0 to Sol9, note numbers 0 to 67) have a note number; MIDI 0
// to 11 (below Do0) and every black key have none.
std::optional<NumeroNote> NoteDeMidi(int midi);
int MidiDeNote(NumeroNote note);

// The answer that a sounding or played MIDI number gives: its note number, or no name at all.
Reponse ReponseDeMidi(int midi, EntreeReponse entree, Instant instant);

// The answer as the learner sees it written: "Ré" for a name, "Ré4" for a pitch, "Do♯4" for a
// sound without a name of its own.
QString TexteDeReponse(const Reponse &reponse);
