#pragma once

#include "settings/entrees.h"
#include "settings/parametres.h"
#include "settings/registre.h"

#include <QString>

#include <array>
#include <optional>
#include <vector>

// How the metronome sounds: through an external player started for every click, or through
// the program's own audio output, whose clicks are placed sample by sample.
enum class SortieMetronome : quint8 { externe, integre };

// What the microphone listens to: an instrument of fixed pitch, or a singing voice.
enum class ModeMicro : quint8 { instrument, voix };

// How close to a note a played pitch must be to count as that note: the nearest note (reading
// is checked, not intonation), or within 30 or 15 cents of it.
enum class JustesseExigee : quint8 { lecture, cents30, cents15 };

// How often a note carries an accidental against its key.
enum class NiveauAlterations : quint8 { aucune, rares, frequentes };

// The clef chosen in "Préférences…": the training parameters' own (sol or fa), or one that
// overrides it while it is set; `piano` is the grand staff, treble over bass.
enum class CleChoisie : quint8 { specifiee, ut3, ut4, sol8, piano };

// The notes one staff of the grand staff draws, as its own clef writes them (the bass staff is
// numbered as the bass clef is: its bottom line Sol4 sounds Sol2).
struct EtenduePortee
{
    NumeroNote basse = 0;
    NumeroNote haute = 0;

    bool operator==(const EtenduePortee &) const = default;
};

// The sampled instrument that plays the right note after a wrong answer.
enum class InstrumentNote : quint8 {
    piano,
    guitare,
    violon,
    violoncelle,
    flute,
    clarinette,
    trompette,
    voix
};

struct GenreInstrument
{
    InstrumentNote valeur;
    const char *texte;   // stored
    const char *libelle; // shown in "Préférences…"
    int programme;       // General MIDI, from 0
};
// Every instrument, in the order "Préférences…" lists them.
const std::array<GenreInstrument, 8> &InstrumentsNote();
const GenreInstrument &GenreDe(InstrumentNote instrument);

// The program's own settings, beyond the training parameters: set in "Préférences…" and kept
// in the settings file's group [Extras], which the training parameters never use. With every
// value at its default the program behaves as it always did.
struct Extras
{
    static constexpr int TranspositionMax = 24; // semitones, either way
    static constexpr int DiapasonMin = 415;     // Hz, La4 a semitone low…
    static constexpr int DiapasonMax = 466;     // …or a semitone high

    SortieMetronome Metronome = SortieMetronome::externe;
    bool AccentAffichage = false; // the click that opens a display is louder
    Verification Verif = Verification::non;
    bool OctaveIgnoree = false; // a pitch answer is right when its name is
    bool AMonRythme = false;    // the next display comes once this one is all answered
    QString ClavierMidi;        // the MIDI input's port name; empty: the first keyboard found
    QString Micro;              // the sound server's name of the source; empty: the default
    ModeMicro MicroMode = ModeMicro::instrument;
    int Transposition = 0; // written note = sounding note + this many semitones
    int DiapasonLa = 440;  // Hz: the microphone's reference pitch
    JustesseExigee Justesse = JustesseExigee::lecture;
    bool InsisterNotesDifficiles = false;
    bool AdapterVoix = false;  // the learner's sure, confirmed names refine their takes
    bool BonneReponse = true;  // a wrong answer shows the right name beside it
    bool EntendreNote = false; // a wrong answer plays the right note
    InstrumentNote Instrument = InstrumentNote::piano;

    // The staff engraved at the size that fills the window, instead of a zoom level's pictures.
    bool PorteeAdaptee = false;

    // The notes to practise, as the clef writes them, in ascending order; empty: every note of
    // the range. Notes outside the range are kept but not drawn.
    std::vector<NumeroNote> NotesChoisies;

    static constexpr int ArmureMax = 7; // sharps (positive) or flats (negative)
    int Armure = 0;
    bool ArmureAuHasard = false; // a key drawn at every exercise instead
    NiveauAlterations Alterations = NiveauAlterations::aucune;
    CleChoisie Cle = CleChoisie::specifiee;
    // The grand staff's two ranges: treble Do4 to Sol5, bass Sol2 to Do4 as they sound. Each
    // keeps within four ledger lines of its staff.
    EtenduePortee EtendueSol{28, 39};
    EtenduePortee EtendueFa{32, 42};

    // A key or accidentals: a note may carry a sharp or a flat, and answers may name one.
    bool NotesAlterables() const
    {
        return Armure != 0 || ArmureAuHasard || Alterations != NiveauAlterations::aucune;
    }
    // Keys, accidentals or another clef: what the zoom levels' pictures cannot draw.
    bool NotationEtendue() const { return NotesAlterables() || Cle != CleChoisie::specifiee; }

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
QString TexteDeJustesse(JustesseExigee justesse);
QString TexteDAlterations(NiveauAlterations niveau);
QString TexteDeCle(CleChoisie cle);

// "Do4 Sol5": a staff's range as stored. None for a text that is not two notes, low then high,
// within four ledger lines of a staff whose bottom line is `ligneDuBas`.
QString TexteDEtendue(const EtenduePortee &etendue);
std::optional<EtenduePortee> EtendueDuTexte(const QString &texte, NumeroNote ligneDuBas);
// The bottom lines of the grand staff's two staves, as their clefs number them.
constexpr NumeroNote LigneDuBasSol = 30; // Mi4
constexpr NumeroNote LigneDuBasFa = 32;  // written Sol4, sounding Sol2

// "Mi4 Sol4 Si4": the chosen notes as stored. Read back in any order, repeats dropped; none
// for a text that is not such a list, the empty text being the empty list.
QString TexteDesNotesChoisies(const std::vector<NumeroNote> &notes);
std::optional<std::vector<NumeroNote>> NotesChoisiesDuTexte(const QString &texte);

// The cents a pitch may lie from its note under `justesse`; 50 for the nearest note.
float ToleranceCents(JustesseExigee justesse);
