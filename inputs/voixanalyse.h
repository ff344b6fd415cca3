#pragma once

#include <array>
#include <memory>

// The voice is heard at 16 kHz, mono, in frames of 25 ms every 10 ms: the rate of the takes
// on disk and of everything the recogniser compares.
namespace Voix {
inline constexpr int Frequence = 16000;
inline constexpr int Fenetre = 400; // 25 ms
inline constexpr int Pas = 160;     // 10 ms
inline constexpr int TailleFft = 512;
inline constexpr int NbCases = TailleFft / 2 + 1;
inline constexpr int NbBandes = 26;
// c1 to c12: c0 is the level, which says who spoke loud, not what was said.
inline constexpr int NbCepstres = 12;
inline constexpr int NbTraits = 2 * NbCepstres; // the cepstra and their deltas
// Below this power a bin counts as this power: digital silence has a spectrum like a quiet room.
inline constexpr float PlancherSpectral = 1e-9f;
// The stream and the takes are pre-emphasised alike, before framing.
inline constexpr float Preaccentuation = 0.97f;
// A room's late echo is foreseen from the frame this many frames back (50 ms: the window of
// 25 ms has moved past it), and at least this share of each bin is kept.
inline constexpr int RetardEcho = 5;
inline constexpr float ResteEcho = 0.1f;
} // namespace Voix

using SpectreVoix = std::array<float, Voix::NbCases>; // power of each bin
using CepstreVoix = std::array<float, Voix::NbCepstres>;
using TraitsVoix = std::array<float, Voix::NbTraits>;

// One frame of sound as the recogniser sees it.
struct TrameVoix
{
    SpectreVoix spectre{};  // power of each bin, pre-emphasised
    CepstreVoix cepstre{};  // the MFCC of that spectrum
    float energieBande = 0; // dB, from 200 to 4 000 Hz: where voices carry and hum does not
};

// Turns frames of 400 samples into spectra and MFCC through aubio; allocates nothing once
// built. Not thread-safe: one per thread.
class AnalyseVoix
{
public:
    AnalyseVoix();
    ~AnalyseVoix();
    AnalyseVoix(const AnalyseVoix &) = delete;
    AnalyseVoix &operator=(const AnalyseVoix &) = delete;

    // `echantillons`: Voix::Fenetre samples, already pre-emphasised.
    void Analyser(const float *echantillons, TrameVoix &trame);

    // The MFCC of a power spectrum, e.g. a take's spectrum with the live noise added.
    void Cepstre(const SpectreVoix &spectre, CepstreVoix &cepstre);

    // dB of the power between 200 and 4 000 Hz.
    static float EnergieBande(const SpectreVoix &spectre);

private:
    struct Aubio;
    std::unique_ptr<Aubio> m_aubio;
    std::array<float, Voix::Fenetre> m_fenetre{}; // Hamming
};

// Takes out of `spectre` the late echo of the room in it: what the frame `Voix::RetardEcho`
// frames before held above the noise `bruit`, fallen since at `decroissance` dB a frame. In a
// room that echoes, a word's tail then no longer sounds in the next word, nor as a word of its
// own; the stream and the takes are cleared alike.
void RetirerEcho(SpectreVoix &spectre,
                 const SpectreVoix &avant,
                 const SpectreVoix &bruit,
                 float decroissance);

// Frames of a whole recording: the cepstra, their deltas and the spectra, with the same
// pre-emphasis and window as the live stream. Used for takes; allocates.
struct AnalyseComplete
{
    int nbTrames = 0;
    std::unique_ptr<TrameVoix[]> trames;
};
AnalyseComplete AnalyserTout(AnalyseVoix &analyse, const float *echantillons, int nb);

// Deltas over two frames either side, from cepstra at `rang - 2` … `rang + 2`.
void Deltas(const CepstreVoix *avant2,
            const CepstreVoix *avant1,
            const CepstreVoix *apres1,
            const CepstreVoix *apres2,
            float *sortie);
