#pragma once

#include "inputs/mesurepas.h"
#include "inputs/partiels.h"
#include "inputs/suivisnote.h"

#include <optional>

struct ReglagesDetecteur;

// Whether the last hops make a note: a pitch that holds for the stability asked, loud enough,
// played rather than inferred from two sounds overlapping, and new, after an attack or as a
// clear change of pitch from the note held.
class DecisionNote
{
public:
    // The detector's hop, window and stability, in samples and hops.
    struct Cadre
    {
        int frequence = 48000;
        int pas = 256;
        int fenetre = 2048;
        int pasStables = 6;
    };

    DecisionNote(const Cadre &cadre,
                 const ReglagesDetecteur &reglages,
                 const HistoriqueDesPas &historique,
                 const MesureDesPartiels &partiels);

    struct Decision
    {
        enum class Genre {
            rien,
            note,          // a note of pitch `hauteur` began at sample `debut`
            attaqueOubliee // the attack waiting for its pitch was something else
        };
        Genre genre = Genre::rien;
        float hauteur = 0.f;
        qint64 debut = 0;
    };

    // After `echantillons` samples of the stream, hops below `porteNiveau` being silence, the
    // reference pitch `decalage` semitones from La4 = 440 Hz.
    Decision Decider(qint64 echantillons,
                     float porteNiveau,
                     float decalage,
                     const SuiviAttaque &attaque,
                     const SuiviNoteTenue &tenue) const;

private:
    // The pitch of the last hops, when it holds.
    struct Stable
    {
        float hauteur = 0.f; // their median
        float niveau = 0.f;  // their median level
        float niveauMin = 0.f;
        qint64 debut = 0; // sample: where the first of them began
    };
    std::optional<Stable> PasStables(float porteNiveau) const;
    // Whether the last `nbPas` hops, all after sample `debut`, held `hauteur`.
    bool TenuDepuis(float hauteur, qint64 debut, int nbPas, float porteNiveau) const;
    // Whether the last `nbPas` hops all held `hauteur`, out of tune.
    bool HorsDeJustesseTenu(float hauteur, int nbPas, float porteNiveau, float decalage) const;
    // Whether the pitch's own partial rose since the attack; none when it cannot be told.
    std::optional<bool> Remontee(float hauteur,
                                 const Partiels &maintenant,
                                 const Stable &stable,
                                 qint64 echantillons,
                                 const SuiviAttaque &attaque,
                                 const SuiviNoteTenue &tenue) const;
    // Whether what sounded since the window that ends at sample `avant` brought partials at the
    // multiples of some k > 1 of `hauteur` only: the note is k times higher, and YIN's pitch
    // will follow it within a few hops.
    bool ApparuMultiple(float hauteur, qint64 avant, qint64 echantillons) const;
    // Farther than this from its note, a pitch must hold longer before it counts.
    float ToleranceDeDecision() const;
    // Whether `hauteur` is heard an octave too low: its odd partials are missing.
    bool SousOctave(float hauteur, qint64 echantillons) const;
    // Whether `hauteur` is a harmonic of the held note whose own partial has hardly fallen since
    // it was given: the held note goes on.
    bool HarmoniqueDuTenu(float hauteur, qint64 echantillons, const SuiviNoteTenue &tenue) const;
    // Whether the last note given is `hauteur` or one of its harmonics.
    bool SousHarmoniqueDe(float hauteur, const SuiviNoteTenue &tenue) const;
    // Whether the spectrum, over a window long enough to tell a semitone apart in the pitch's
    // low harmonics (but not before the note's start, at sample `debutNote`), bears `hauteur`
    // out: its harmonics stronger than those of the semitones either side, and no note an
    // octave below it.
    bool Confirmee(float hauteur, qint64 echantillons, qint64 debutNote) const;
    // Whether a harmonic of the held `hauteur` rose much more than its own partial since the
    // attack at sample `debut`.
    bool HarmoniqueQuiMonte(float hauteur, qint64 debut, qint64 echantillons) const;
    // Whether the octave above `hauteur` swells much faster than it: the note is coming.
    bool OctaveQuiMonte(float hauteur, qint64 echantillons) const;
    // The loudest the sound was since sample `debut`, clicks left out, and at least `plancher`.
    float CreteDepuis(qint64 debut, float plancher) const;
    // Where a note that came without an attack began, its pitch holding since `debutStable`.
    qint64 DebutSansAttaque(float hauteur,
                            qint64 debutStable,
                            qint64 echantillons,
                            const SuiviNoteTenue &tenue) const;

    Cadre m_cadre;
    const ReglagesDetecteur &m_reglages;
    const HistoriqueDesPas &m_historique;
    const MesureDesPartiels &m_partiels;
};
