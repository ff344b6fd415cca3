#pragma once

#include <QString>

#include <array>
#include <optional>

// Which answers are checked, and from which input.
enum class Verification : quint8 { non, clavier, midi, micro, voix };

// Where an answer came from. The journal stores these numbers: never renumber them.
enum class EntreeReponse : quint8 { clavier, boutons, midi, micro, voix };

// Each way of checking answers, in the order "Préférences…" offers them. Adding an input is one
// row here and one class in inputs/ that the row's module makes.
struct GenreVerification
{
    Verification verification;
    EntreeReponse entree; // the input of its answers (the keyboard's buttons say "boutons")
    const char *texte;    // in [Extras] Verification=…, and the journal's name of the input
    const char *libelle;  // what "Préférences…" shows
    const char *module;   // the module that brings its input, loaded on first use; "" built in
    bool entendOctave;    // its answers are pitches: "Octave ignorée" applies
};

inline constexpr std::array<GenreVerification, 5> GenresVerification{{
        {Verification::non, EntreeReponse::clavier, "non", "non", "", false},
        {Verification::clavier, EntreeReponse::clavier, "clavier", "clavier et boutons", "", false},
        {Verification::midi, EntreeReponse::midi, "midi", "clavier MIDI", "midi", true},
        {Verification::micro,
         EntreeReponse::micro,
         "micro",
         "micro (instrument ou voix)",
         "ecoute",
         true},
        {Verification::voix,
         EntreeReponse::voix,
         "voix",
         "voix (noms dits à haute voix)",
         "ecoute",
         false},
}};

const GenreVerification &GenreDe(Verification verification);
std::optional<Verification> VerificationDuTexte(const QString &texte);

// The stored texts of the inputs of answers ("clavier", "boutons", "midi", "micro", "voix").
QString TexteDEntree(EntreeReponse entree);
