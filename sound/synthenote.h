#pragma once

#include <QString>

#include <atomic>
#include <memory>

struct _fluid_hashtable_t;
struct _fluid_synth_t;

// FluidSynth playing the right note: one note at a time, held for NoteJuste::Tenue and then
// faded out over NoteJuste::Extinction, so that it ends at a known frame whatever the
// instrument's own release. Notes are asked for from any thread; everything else, FluidSynth
// included, runs on the thread that renders.
class SynthNote
{
public:
    static constexpr int Canaux = 2;

    SynthNote();
    ~SynthNote();
    SynthNote(const SynthNote &) = delete;
    SynthNote &operator=(const SynthNote &) = delete;

    // The General MIDI sound font: Debian's fluid-soundfont-gm.
    static QString CheminDePolice();

    // Loads the sound font and selects `programme`, for a stream at `taux` frames per second.
    // False, with the French reason and its remedy, when the sound font cannot be read.
    bool Charger(int programme, int taux, QString *erreur);

    // Any thread: `midi` starts at the next frame rendered, and a note still sounding stops.
    void Demander(int midi);

    struct Rendu
    {
        bool commence = false; // a note asked for starts in these frames
        bool fini = false;     // the note's last sound is in them
    };
    // The renderer's thread: the next `trames` frames, interleaved stereo.
    Rendu Rendre(float *sortie, qint64 trames);

private:
    struct Liberateurs
    {
        void operator()(_fluid_hashtable_t *reglages) const;
        void operator()(_fluid_synth_t *synthe) const;
    };

    void Commencer(int midi);
    void Finir();

    std::unique_ptr<_fluid_hashtable_t, Liberateurs> m_reglages;
    std::unique_ptr<_fluid_synth_t, Liberateurs> m_synthe;
    int m_taux = 48000;
    std::atomic<int> m_demande{-1};
    int m_midi = -1;    // the note sounding; -1: silence
    qint64 m_tenue = 0; // frames until the fade begins
    qint64 m_fondu = 0; // frames of the fade left
    qint64 m_dureeFondu = 1;
};
