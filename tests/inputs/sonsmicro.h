#pragma once

// Generated sounds for the microphone's tests and benchmark: notes of three timbres, white
// noise at a given signal-to-noise ratio, the metronome's click mixed at known instants.
// Same samples on every run: nothing depends on the clock, randomness comes from a seed.

#include <sndfile.h>

#include <QString>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

namespace SonsMicro {

// A near-sine flute, a sawtooth string, a decaying piano-like tone with harmonics.
enum class Timbre { flute, corde, piano };

inline const char *NomDeTimbre(Timbre t)
{
    switch (t) {
    case Timbre::flute:
        return "flute";
    case Timbre::corde:
        return "corde";
    case Timbre::piano:
        return "piano";
    }
    return "";
}

// One note played: its pitch as a MIDI number (a fraction for a note out of tune), its start
// and its length in seconds, the release after it excepted.
struct NoteJouee
{
    double midi = 69;
    double debut = 0;
    double duree = 0.5;
};

inline double HertzDe(double midi)
{
    return 440.0 * std::pow(2.0, (midi - 69.0) / 12.0);
}

// A rendered sound and, sample by sample, whether a note sounds (for the noise's level).
struct Rendu
{
    int frequence = 48000;
    std::vector<float> echantillons;
    std::vector<bool> actif;
};

inline double Attaque(Timbre t)
{
    return t == Timbre::piano ? 0.003 : t == Timbre::flute ? 0.025 : 0.04;
}

inline double Relachement(Timbre t)
{
    return t == Timbre::piano ? 0.06 : t == Timbre::flute ? 0.04 : 0.06;
}

// Adds one note to `rendu`. `glisse`: semitones per second the pitch moves while it sounds.
inline void AjouterNote(Rendu &rendu,
                        const NoteJouee &note,
                        Timbre timbre,
                        float amplitude = 0.3f,
                        double glisse = 0,
                        double glisseApres = 0,
                        double glisseDuree = 0)
{
    const int f = rendu.frequence;
    const double attaque = Attaque(timbre);
    const double relachement = Relachement(timbre);
    const qint64 debut = qint64(std::llround(note.debut * f));
    const qint64 fin = qint64(std::llround((note.debut + note.duree + relachement) * f));
    if (qint64(rendu.echantillons.size()) < fin) {
        rendu.echantillons.resize(size_t(fin), 0.f);
        rendu.actif.resize(size_t(fin), false);
    }
    const double nyquist = f / 2.0;
    // Piano-like: higher notes and higher partials die away sooner.
    const double tau1 = std::clamp(1.2 * std::sqrt(440.0 / HertzDe(note.midi)), 0.3, 2.0);
    std::vector<double> phases(32, 0.0);
    for (qint64 n = std::max<qint64>(debut, 0); n < fin; ++n) {
        const double t = double(n - debut) / f;
        double enveloppe = t < attaque ? 0.5 - 0.5 * std::cos(std::numbers::pi * t / attaque) : 1;
        if (t > note.duree)
            enveloppe *= std::max(0.0, 1 - (t - note.duree) / relachement);
        double midi = note.midi;
        if (glisse != 0 && t > glisseApres)
            midi += glisse * std::min(t - glisseApres, glisseDuree);
        if (timbre == Timbre::corde) // a string's slight vibrato
            midi += 0.05 * std::sin(2 * std::numbers::pi * 5.5 * t);
        const double f0 = HertzDe(midi);
        double valeur = 0;
        switch (timbre) {
        case Timbre::flute: {
            const double poids[3] = {1.0, 0.08, 0.02};
            for (int k = 1; k <= 3; ++k) {
                phases[k] += 2 * std::numbers::pi * k * f0 / f;
                valeur += poids[k - 1] * std::sin(phases[k]);
            }
            break;
        }
        case Timbre::corde:
            for (int k = 1; k < 32 && k * f0 < std::min(nyquist * 0.9, 10000.0); ++k) {
                phases[k] += 2 * std::numbers::pi * k * f0 / f;
                valeur += 0.55 * std::sin(phases[k]) / k;
            }
            break;
        case Timbre::piano:
            for (int k = 1; k <= 8 && k * f0 < nyquist * 0.9; ++k) {
                const double inharmonie = std::sqrt(1 + 0.0002 * k * k);
                phases[k] += 2 * std::numbers::pi * k * f0 * inharmonie / f;
                const double tau = tau1 / std::pow(k, 0.7);
                valeur += std::exp(-t / tau) * std::sin(phases[k]) / std::pow(k, 1.1);
            }
            valeur *= 0.8;
            break;
        }
        rendu.echantillons[size_t(n)] += float(amplitude * enveloppe * valeur);
        if (t <= note.duree)
            rendu.actif[size_t(n)] = true;
    }
}

inline Rendu Rendre(const std::vector<NoteJouee> &notes,
                    Timbre timbre,
                    int frequence,
                    double duree,
                    float amplitude = 0.3f)
{
    Rendu rendu;
    rendu.frequence = frequence;
    rendu.echantillons.assign(size_t(std::llround(duree * frequence)), 0.f);
    rendu.actif.assign(rendu.echantillons.size(), false);
    for (const NoteJouee &note : notes)
        AjouterNote(rendu, note, timbre, amplitude);
    return rendu;
}

// White noise whose power is `snr` dB under the mean power of the notes while they sound;
// without notes, at `niveauSansNote` dBFS.
inline void AjouterBruit(Rendu &rendu, double snr, unsigned graine, double niveauSansNote = -40)
{
    double puissance = 0;
    qint64 actifs = 0;
    for (size_t i = 0; i < rendu.echantillons.size(); ++i) {
        if (rendu.actif[i]) {
            puissance += double(rendu.echantillons[i]) * rendu.echantillons[i];
            ++actifs;
        }
    }
    const double puissanceBruit = actifs > 0 ? puissance / actifs * std::pow(10.0, -snr / 10)
                                             : std::pow(10.0, niveauSansNote / 10);
    std::mt19937 generateur(graine);
    std::normal_distribution<double> loi(0.0, std::sqrt(puissanceBruit));
    for (float &x : rendu.echantillons)
        x += float(loi(generateur));
}

// The click's samples at `frequence`, read with libsndfile and resampled linearly; empty when
// the file cannot be read.
inline std::vector<float> LireClic(const QString &chemin, int frequence)
{
    SF_INFO info{};
    SNDFILE *fichier = sf_open(chemin.toLocal8Bit().constData(), SFM_READ, &info);
    if (!fichier)
        return {};
    std::vector<float> brut(size_t(info.frames * info.channels));
    sf_readf_float(fichier, brut.data(), info.frames);
    sf_close(fichier);
    std::vector<float> mono(size_t(info.frames));
    for (sf_count_t i = 0; i < info.frames; ++i)
        mono[size_t(i)] = brut[size_t(i * info.channels)];
    const double rapport = double(info.samplerate) / frequence;
    std::vector<float> sortie(size_t(double(info.frames) / rapport));
    for (size_t i = 0; i < sortie.size(); ++i) {
        const double x = i * rapport;
        const size_t j = size_t(x);
        const double a = x - j;
        const float suivant = j + 1 < mono.size() ? mono[j + 1] : 0.f;
        sortie[i] = float((1 - a) * mono[j] + a * suivant);
    }
    return sortie;
}

inline void AjouterClic(Rendu &rendu, const std::vector<float> &clic, double instant, float gain)
{
    const qint64 debut = qint64(std::llround(instant * rendu.frequence));
    for (size_t i = 0; i < clic.size(); ++i) {
        const qint64 n = debut + qint64(i);
        if (n >= 0 && n < qint64(rendu.echantillons.size()))
            rendu.echantillons[size_t(n)] += gain * clic[i];
    }
}

// The natural notes (white keys) from `bas` to `haut`, MIDI numbers.
inline std::vector<int> NotesNaturelles(int bas, int haut)
{
    std::vector<int> notes;
    for (int m = bas; m <= haut; ++m) {
        const int demiTon = m % 12;
        if (demiTon != 1 && demiTon != 3 && demiTon != 6 && demiTon != 8 && demiTon != 10)
            notes.push_back(m);
    }
    return notes;
}

// `nb` notes drawn among `hauteurs`, `parSeconde` of them each second from `debut`, legato
// (each sounds until the next begins) or detached (each sounds for 60 % of its time).
inline std::vector<NoteJouee> Sequence(const std::vector<int> &hauteurs,
                                       int nb,
                                       double parSeconde,
                                       bool lie,
                                       unsigned graine,
                                       double debut = 0.3)
{
    std::mt19937 generateur(graine);
    std::uniform_int_distribution<size_t> tirage(0, hauteurs.size() - 1);
    std::vector<NoteJouee> notes;
    const double periode = 1.0 / parSeconde;
    for (int i = 0; i < nb; ++i) {
        NoteJouee note;
        note.midi = hauteurs[tirage(generateur)];
        note.debut = debut + i * periode;
        note.duree = lie ? periode : 0.6 * periode;
        // A repeated note is played again: even legato, the player lifts it for an instant.
        if (lie && !notes.empty() && notes.back().midi == note.midi)
            notes.back().duree -= 0.04;
        notes.push_back(note);
    }
    return notes;
}

} // namespace SonsMicro
