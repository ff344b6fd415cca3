#pragma once

// The microphone's note detector as it was before it was measured on recorded instruments,
// kept for the benchmark only, to set its figures beside the detector's of today.

#include "inputs/porteclic.h"
#include "practice/reponse.h"
#include "settings/extras.h"

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace Avant {

// What the detector asks of a sound before it becomes a note. The voice wavers and scoops
// into its notes: it gets a wider tolerance and a longer stability than an instrument.
struct ReglagesDetecteur
{
    float toleranceCents = 30.f;  // farther than this from the nearest note: between two notes
    float stabilite = 0.025f;     // seconds the pitch must hold before it counts
    float dispersionCents = 30.f; // how far the pitch may wander meanwhile
};
ReglagesDetecteur ReglagesDuMode(ModeMicro mode);

// One note heard.
struct NoteEntendue
{
    int midi = 0;                // the nearest equal-tempered note, as it sounds (69 is La4)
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

private:
    // What one hop showed.
    struct Mesure
    {
        qint64 fin = 0;        // the stream's sample count at the hop's end
        float niveau = -120.f; // dBFS over the hop
        float hauteur = 0.f;   // MIDI number with its fraction; 0: no pitch
        bool attaque = false;  // the onset detector heard an attack
        bool masque = false;   // a click sounded within the pitch's window
    };
    static constexpr int TailleHistorique = 128; // hops: 0.7 s at 48 kHz
    static constexpr int StabiliteMax = 64;      // hops

    void CreerAubio();
    void AnalyserPas(const SurNote &surNote);
    void SuivreSalve(qint64 pas);
    void Decider(const SurNote &surNote);
    void Emettre(float hauteur, qint64 debut, const SurNote &surNote);
    // The power of a pitch's own partial and of its strongest harmonic, in dB, over the window
    // that ends at sample `fin` (the own partial alone when `seule`; over half a window when
    // `courte`), in dB of a steady partial's amplitude; none when those samples are no longer
    // kept.
    struct Partiels
    {
        float fondamentale = -200.f;
        float forte = -200.f;
    };
    std::optional<Partiels>
    MesurerPartiels(float hauteur, qint64 fin, bool seule = false, bool courte = false) const;
    void OuvrirCandidat(qint64 debut, bool apresClic);
    // Whether the last `nbPas` hops all held `hauteur`, out of tune.
    bool HorsDeJustesseTenu(float hauteur, int nbPas, float porteNiveau) const;
    // Where a note that came without an attack began, its pitch holding since `debutStable`.
    qint64 DebutSansAttaque(float hauteur, qint64 debutStable) const;
    const Mesure &Historique(qint64 pas) const;
    Mesure &Historique(qint64 pas);
    float NiveauMinAvant(qint64 echantillon, int nbPas) const;
    float PorteDeNiveau() const;
    Instant InstantDe(qint64 echantillon) const;

    int m_frequence = 48000;
    ReglagesDetecteur m_reglages;
    int m_pas = 256;
    int m_fenetre = 2048;
    int m_pasStables = 6; // hops that make up the stability

    struct Aubio; // aubio's detectors and vectors, kept out of this header
    struct LibererAubio
    {
        void operator()(Aubio *aubio) const;
    };
    std::unique_ptr<Aubio, LibererAubio> m_aubio;

    PorteClic m_porte;
    qint64 m_traine = 0; // samples

    // Everything heard so far, forgotten at once by Reinitialiser().
    struct Suivi
    {
        // The stream's clock: sample `echantillonRepere` was captured at `instantRepere`.
        qint64 echantillons = 0;
        qint64 echantillonRepere = 0;
        Instant instantRepere{};

        std::array<Mesure, TailleHistorique> historique{};
        qint64 nbPas = 0;

        float fond = -90.f; // the background's level, followed on hops without pitch

        // A possible note, from an attack or the end of a click, waiting for its pitch.
        bool candidat = false;
        qint64 debutCandidat = 0;  // sample
        qint64 repereCandidat = 0; // where later attacks are the same one: its start, or the
                                   // end of the click it was heard after
        float niveauAvant = -120.f;

        // The last note given, while it sounds and after.
        bool tenue = false;
        bool dejaEntendue = false;
        qint64 debutDerniere = 0; // sample
        float hauteurTenue = 0.f;
        float creteTenue = -120.f;
        int pasMuets = 0;

        // A jump of level being watched: does it fall back at once, like a click?
        bool salve = false;
        qint64 pasSalve = 0;
        qint64 debutSalve = 0; // sample
        float creteSalve = -120.f;
        float avantSalve = -120.f; // the level before it
        bool traineSalve = false;  // its tail still dies away
        qint64 finMasque = -1;     // hops ending up to this sample count are masked
    };
    Suivi m_s;
    std::vector<float> m_passe;    // the last samples, a ring indexed by sample count
    std::vector<float> m_hann;     // weights over a window…
    std::vector<float> m_hannDemi; // …and over half of one
    double m_gainHann = 1;         // the square of their sums
    double m_gainHannDemi = 1;
};

} // namespace Avant
