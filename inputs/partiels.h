#pragma once

#include <QtGlobal>

#include <cmath>
#include <optional>
#include <vector>

// The frequency of a pitch given as a MIDI number, fractional or not, at La = 440 Hz.
inline double HertzDeLaHauteur(double hauteur)
{
    return 440.0 * std::pow(2.0, (hauteur - 69.0) / 12.0);
}

// The power of a pitch's own partial and of its strongest harmonic, in dB of a steady
// partial's amplitude.
struct Partiels
{
    float fondamentale = -200.f;
    float forte = -200.f;
};

// The last samples of a stream, a few windows of them, and the partials of a pitch over a
// window that ends at any of them. A whole window tells a note from one a tone away; half of
// one follows a dip of a few milliseconds. Both give the same level for the same steady
// partial.
class MesureDesPartiels
{
public:
    MesureDesPartiels(int frequence, int fenetre, int fenetresGardees);

    // Keeps sample number `echantillon` of the stream.
    void Garder(qint64 echantillon, float x) { m_passe[Place(echantillon)] = x; }
    // Sample number `echantillon`, as long as it is kept.
    float Echantillon(qint64 echantillon) const { return m_passe[Place(echantillon)]; }
    void Oublier();

    // The partials of `hauteur` (a MIDI number) over the window that ends at sample `fin`, in
    // a stream of `echantillons` samples so far: the own partial alone when `seule`, over half
    // a window when `courte`; none when those samples are no longer kept.
    std::optional<Partiels> Mesurer(float hauteur,
                                    qint64 fin,
                                    qint64 echantillons,
                                    bool seule = false,
                                    bool courte = false) const;

    // The power of one partial, at `hertz`, over the window that ends at sample `fin`, in the
    // same dB; none when those samples are no longer kept.
    std::optional<float> Partiel(double hertz, qint64 fin, qint64 echantillons) const;

    // The `k`, from `kMax` down to 2, for which a pitch of `hertz` is heard `k` periods at a
    // time of a note `k` times higher, over the window that ends at sample `fin`: its partials at
    // multiples of `k` carry the sound, all the others `ecartDb` weaker (a note of that pitch
    // would have some of them); 1 when none fits, or when those samples are no longer kept.
    int Multiple(double hertz, qint64 fin, qint64 echantillons, int kMax, float ecartDb) const;
    // The same `k` for the power each partial gained between the windows that end at samples
    // `avant` and `fin`: the partials that a new note brought, without those of what sounded
    // before it.
    int MultipleApparu(double hertz,
                       qint64 avant,
                       qint64 fin,
                       qint64 echantillons,
                       int kMax,
                       float ecartDb) const;

    // The summed power of the harmonics `premier`, `premier + ecart`… (`nb` of them, below the
    // highest frequency heard) of `hertz`, over the last `longueur` samples that end at `fin`
    // (rounded down to a power of two, from half a window to the samples kept), in the same dB;
    // none when those samples are no longer kept.
    std::optional<float> SommeHarmonique(double hertz,
                                         int longueur,
                                         qint64 fin,
                                         qint64 echantillons,
                                         int premier = 1,
                                         int ecart = 1,
                                         int nb = 6) const;
    // The longest window SommeHarmonique() can take.
    int LongueurMax() const { return int(m_longues.back().size()); }

private:
    double Goertzel(double hertz, qint64 fin, bool courte) const;
    double Goertzel(double hertz, qint64 fin, const std::vector<float> &ponderation) const;
    size_t Place(qint64 echantillon) const { return size_t(echantillon % qint64(m_passe.size())); }

    int m_frequence = 48000;
    std::vector<float> m_passe;    // a ring indexed by sample count
    std::vector<float> m_hann;     // weights over a window…
    std::vector<float> m_hannDemi; // …and over half of one
    double m_gainHann = 1;         // the square of their sums
    double m_gainHannDemi = 1;
    // Hann windows of every power of two from half a window to the samples kept, shortest
    // first, and the square of their sums.
    std::vector<std::vector<float>> m_longues;
    std::vector<double> m_gainsLongues;
    int m_plusCourte = 1024;
};
