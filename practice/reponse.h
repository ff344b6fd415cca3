#pragma once

#include "commun/horloge.h"
#include "settings/entrees.h"
#include "settings/parametres.h"

#include <QString>

#include <chrono>
#include <optional>

// One answer of the learner, whatever the input. Inputs that hear only a name (the keyboard,
// the buttons, the voice) give a name; inputs that know the octave (a MIDI keyboard, a
// microphone) give the pitch as it sounds, which the checker reads in the exercise's clef: a
// written note, or a sound that no note of the staff names (a sharp or a flat, a pitch beyond
// the numbering), which is still an answer, and always a wrong one.
struct Reponse
{
    enum class Genre : quint8 {
        nom,     // `valeur` is the name's index, 0 (Do) to 6 (Si)
        hauteur, // `valeur` is a written note number, in the exercise's clef
        sansNom, // `valeur` is the MIDI number of the sound (60 is middle C)
        sonnant  // `valeur` is the MIDI number of the sound, not yet read in a clef
    };

    Genre genre = Genre::nom;
    qint16 valeur = 0;
    EntreeReponse entree = EntreeReponse::clavier;
    Instant instant{};
    qint16 cents = 0; // a pitch too far from its note for the tolerance asked: how far, else 0
    // A name or a written note as spelled: the semitones its accidental adds, −1 (♭), 0 or
    // +1 (♯). A sound carries its pitch whole in `valeur` and keeps 0 here.
    qint8 alteration = 0;
};

// What became of an expected note, or of an answer that found none.
enum class IssueReponse : quint8 { juste, fausse, manquee, extra };

// MIDI numbers count semitones, 60 being middle C and 69 La at 440 Hz. Counted the same way, the
// natural notes from Do0 (MIDI 12) to Si9 (MIDI 131) are the numbers 0 to 69 as the treble clef
// writes them: MIDI 60 is its Do4 (28). MIDI 0 to 11 and every black key have none.
std::optional<NumeroNote> NoteDeMidi(int midi);
int MidiDeNote(NumeroNote note);

// A written note sounds according to its clef. The treble clef's bottom line, Mi4 (30), sounds
// E4 (MIDI 64). The bass clef's bottom line is numbered Sol4 (32), as the program has always
// numbered both clefs alike, but it sounds G2 (MIDI 43): two octaves below what the same number
// sounds in the treble clef. Everything that hears or plays a pitch goes through these two.
int MidiSonnant(TypeDeCle cle, NumeroNote note);
// A note raised or lowered by `alteration` semitones (its key and its accidentals).
int MidiSonnant(TypeDeCle cle, NumeroNote note, int alteration);
// The written note that sounds `midi` in `cle`; none for a black key or a pitch beyond the
// numbering.
std::optional<NumeroNote> NoteEcrite(TypeDeCle cle, int midi);

// A written note named as it sounds, with its sounding octave: the bass clef's bottom line is
// "Sol2", middle C "Do4" in either clef.
QString TexteSonnant(TypeDeCle cle, NumeroNote note);

// The answer that a sounding or played MIDI number gives, before it is read in a clef.
Reponse ReponseDeMidi(int midi, EntreeReponse entree, Instant instant);
// The answer read in `cle`: a pitch becomes its written note, or a sound without a name.
Reponse LueDansLaCle(const Reponse &reponse, TypeDeCle cle);

// "♯" for +1, "♭" for −1, nothing for a natural.
QString TexteDAlteration(int alteration);
// A written note as spelled, its octave as it sounds: "Fa♯4".
QString TexteSonnant(TypeDeCle cle, NumeroNote note, int alteration);

// The answer as the learner sees it written, its octave as it sounds: "Ré" for a name, "Ré4"
// for a pitch, "Fa♯" or "Si♭3" as spelled, "Do♯4" for a sound without a name of its own.
QString TexteDeReponse(const Reponse &reponse, TypeDeCle cle = TypeDeCle::sol);
// "+34", "−7": a deviation in cents, signed.
QString TexteDeCents(int cents);
