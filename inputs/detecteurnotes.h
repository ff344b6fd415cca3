#pragma once

#include "inputs/decisionnote.h"
#include "inputs/detecteursaubio.h"
#include "inputs/partiels.h"
#include "inputs/porteclic.h"
#include "inputs/suivisalve.h"
#include "inputs/suivisnote.h"
#include "practice/reponse.h"
#include "settings/extras.h"

#include <chrono>
#include <functional>
#include <memory>

// What the detector asks of a sound before it becomes a note. The voice wavers and scoops
// into its notes: it gets a longer stability than an instrument, and may wander more.
struct ReglagesDetecteur
{
    // Farther than this from the nearest note: between two notes; 50, always the nearest note.
    float toleranceCents = 50.f;
    float stabilite = 0.025f;     // seconds the pitch must hold before it counts
    float dispersionCents = 30.f; // how far the pitch may wander meanwhile
    double diapason = 440.0;      // Hz of La4, the reference pitch
    // The reference follows the player's slow drift, a few cents at most.
    bool suivreDerive = true;
};
// The nearest note to La4 = 440 Hz, with the mode's stability.
ReglagesDetecteur ReglagesDuMode(ModeMicro mode);
// The mode, the reference pitch and the tolerance of the settings.
ReglagesDetecteur ReglagesDe(const Extras &extras);

// One note heard.
struct NoteEntendue
{
    int midi = 0;                // the nearest note to the reference, as it sounds (69 is La4)
    float ecartCents = 0.f;      // the measured pitch minus that note, -50 to 50
    bool entreDeuxNotes = false; // farther than the tolerance: no note at all
    Instant debut{};             // when the note began: its attack, or its change of pitch
    Instant decision{};          // the end of the last sound that the decision needed
};

// The nearest equal-tempered note of a frequency (La4 = 440 Hz), and how far from it.
struct NoteProche
{
    int midi = 0;
    float ecartCents = 0.f;
};
NoteProche NoteLaPlusProche(double hertz);

// Semitones from La4 = 440 Hz to the reference pitch `diapason`, as the detector takes it.
float DecalageDuDiapason(double diapason);
// The note a pitch of `hauteur` (in MIDI numbers, fractional) is heard as, the reference being
// `decalage` semitones from La4 = 440 Hz: its nearest note, and whether it lies farther than
// `toleranceCents` from it. Its instants are left unset.
NoteEntendue NoteDeLaHauteur(float hauteur, float decalage, float toleranceCents);
// The same for a frequency, against the reference and tolerance of `reglages`: what the
// detector makes of a pitch it measured, before its drift.
NoteEntendue NoteDeLaFrequence(double hertz, const ReglagesDetecteur &reglages);

// Hears notes in a stream of mono samples: aubio's onset detector and its YIN pitch detector
// run on the same hop; each attack, or each stable change of pitch after a held note, whose
// pitch then holds for the mode's stability gives one note. Silence, noise, the tail of a held
// note and the metronome's clicks give nothing; a repeated note gives one note per attack.
//
// Pure computation: no thread, no clock, and no allocation once constructed. The stream's
// instants come with each block; the detector counts samples between them.
class DetecteurNotes
{
public:
    explicit DetecteurNotes(int frequence, ModeMicro mode = ModeMicro::instrument);
    DetecteurNotes(int frequence, const ReglagesDetecteur &reglages);
    DetecteurNotes(const DetecteurNotes &) = delete;
    DetecteurNotes &operator=(const DetecteurNotes &) = delete;

    using SurNote = std::function<void(const NoteEntendue &)>;

    // With a gate, what is heard while a click sounds, and for `traine` after its start (its
    // length and its decay in the room), is ignored. Without one (the external player's
    // clicks, whose instants nobody knows), a short burst whose level falls back at once is
    // ignored in the same way.
    void setPorteClic(PorteClic porte,
                      std::chrono::milliseconds traine = std::chrono::milliseconds(10));

    // Feeds `n` samples, the first one captured at `debut`, and calls `surNote` for every
    // note decided within them. Blocks may have any length.
    void Analyser(const float *echantillons, qsizetype n, Instant debut, const SurNote &surNote);

    // Forgets everything heard, as after a pause in the stream.
    void Reinitialiser();

    int Frequence() const { return m_frequence; }
    int Pas() const { return m_pas; }         // samples per hop
    int Fenetre() const { return m_fenetre; } // samples the pitch is measured over
    const ReglagesDetecteur &Reglages() const { return m_reglages; }
    // How far the reference has drifted from the one set, in cents.
    float DeriveCents() const { return m_s.derive * 100.f; }

private:
    MesurePas MesurerPas();
    void AnalyserPas(const SurNote &surNote);
    // Opens an attack where the hop `pas` shows one.
    void ChercherAttaques(qint64 pas, float porteNiveau);
    void OuvrirAttaque(qint64 debut, bool apresClic);
    void Emettre(float hauteur, qint64 debut, const SurNote &surNote);
    float PorteDeNiveau() const;
    // Semitones from La4 = 440 Hz to the reference followed now.
    float Decalage() const { return m_decalageDiapason + m_s.derive; }
    // Samples of the window, from its newest, that sway the pitch.
    qint64 UtileDeFenetre() const;
    Instant InstantDe(qint64 echantillon) const;

    int m_frequence = 48000;
    ReglagesDetecteur m_reglages;
    int m_pas = 256;
    int m_fenetre = 2048;
    int m_pasStables = 6;           // hops that make up the stability
    float m_decalageDiapason = 0.f; // semitones from La4 = 440 Hz to the reference set

    DetecteursAubio m_aubio;
    MesureDesPartiels m_partiels;

    PorteClic m_porte;
    qint64 m_traine = 0; // samples

    // Everything heard so far, forgotten at once by Reinitialiser().
    struct Suivi
    {
        Suivi(int frequence, int pas)
            : salve(frequence, pas)
        {}

        // The stream's clock: sample `echantillonRepere` was captured at `instantRepere`.
        qint64 echantillons = 0;
        qint64 echantillonRepere = 0;
        Instant instantRepere{};

        HistoriqueDesPas historique;
        float fond = -90.f; // the background's level, followed on hops without pitch
        float derive = 0.f; // semitones the player drifted from the reference set

        SuiviAttaque attaque;
        SuiviNoteTenue tenue;
        SuiviSalve salve;
    };
    Suivi m_s{m_frequence, m_pas};
    DecisionNote m_decision;
};
