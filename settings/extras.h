#pragma once

#include "settings/entrees.h"
#include "settings/registre.h"

#include <QString>

// How the metronome sounds: through an external player started for every click, or through
// the program's own audio output, whose clicks are placed sample by sample.
enum class SortieMetronome : quint8 { externe, integre };

// What the microphone listens to: an instrument of fixed pitch, or a singing voice.
enum class ModeMicro : quint8 { instrument, voix };

// The program's own settings, beyond the training parameters: set in "Préférences…" and kept
// in the settings file's group [Extras], which the training parameters never use. With every
// value at its default the program behaves as it always did.
struct Extras
{
    static constexpr int TranspositionMax = 24; // semitones, either way

    SortieMetronome Metronome = SortieMetronome::externe;
    bool AccentAffichage = false; // the click that opens a display is louder
    Verification Verif = Verification::non;
    bool OctaveIgnoree = false; // a pitch answer is right when its name is
    bool AMonRythme = false;    // the next display comes once this one is all answered
    QString ClavierMidi;        // the MIDI input's port name; empty: the first keyboard found
    QString Micro;              // the sound server's name of the source; empty: the default
    ModeMicro MicroMode = ModeMicro::instrument;
    int Transposition = 0; // written note = sounding note + this many semitones
    bool InsisterNotesDifficiles = false;
    bool AdapterVoix = false; // the learner's sure, confirmed names refine their takes

    bool operator==(const Extras &) const = default;
};

// Loads the group [Extras] into `e`. A value that is missing or invalid is skipped, and its
// setting keeps its current value.
void ChargerExtras(Extras &e, const QString &fichier = CheminDesReglages());

// Writes the whole group [Extras], leaving the rest of the file as it is. On failure returns
// false and fills `messageErreur` (when given) with the French text to show.
bool EnregistrerExtras(const Extras &e,
                       QString *messageErreur,
                       const QString &fichier = CheminDesReglages());

// The stored texts of the choices ("externe", "voix"…).
QString TexteDeSortie(SortieMetronome sortie);
QString TexteDeModeMicro(ModeMicro mode);
