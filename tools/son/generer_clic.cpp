// Writes the metronome's click, a short decaying sine burst, as a WAV file on stdout.
// Same bytes on every run: nothing depends on the clock or on randomness.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr int Frequence = 44100;          // samples per second
constexpr int NbEchantillons = 1323;      // 30 ms
constexpr double Hauteur = 1760.0;        // Hz, a bright tick that cuts through
constexpr double Amplitude = 0.7 * 32767; // well below clipping
constexpr double Amortissement = 0.006;   // seconds for the level to fall by e
constexpr int Attaque = 24;               // samples of fade-in, so the start does not pop
constexpr int Extinction = 64;            // samples of fade-out down to silence

void Ajouter(std::string &octets, std::uint32_t valeur, int taille)
{
    for (int i = 0; i < taille; ++i)
        octets.push_back(static_cast<char>((valeur >> (8 * i)) & 0xff));
}

} // namespace

int main()
{
    std::vector<std::int16_t> echantillons(NbEchantillons);
    for (int n = 0; n < NbEchantillons; ++n) {
        const double t = static_cast<double>(n) / Frequence;
        double enveloppe = std::exp(-t / Amortissement);
        if (n < Attaque)
            enveloppe *= static_cast<double>(n) / Attaque;
        if (n >= NbEchantillons - Extinction)
            enveloppe *= static_cast<double>(NbEchantillons - 1 - n) / (Extinction - 1);
        const double valeur = Amplitude * enveloppe * std::sin(2 * std::numbers::pi * Hauteur * t);
        echantillons[n] = static_cast<std::int16_t>(std::lround(valeur));
    }

    const std::uint32_t tailleDonnees = NbEchantillons * 2;
    std::string octets = "RIFF";
    Ajouter(octets, 36 + tailleDonnees, 4);
    octets += "WAVEfmt ";
    Ajouter(octets, 16, 4);            // size of the format chunk
    Ajouter(octets, 1, 2);             // PCM
    Ajouter(octets, 1, 2);             // mono
    Ajouter(octets, Frequence, 4);     // sample rate
    Ajouter(octets, Frequence * 2, 4); // bytes per second
    Ajouter(octets, 2, 2);             // bytes per frame
    Ajouter(octets, 16, 2);            // bits per sample
    octets += "data";
    Ajouter(octets, tailleDonnees, 4);
    for (const std::int16_t echantillon : echantillons)
        Ajouter(octets, static_cast<std::uint16_t>(echantillon), 2);

    return std::fwrite(octets.data(), 1, octets.size(), stdout) == octets.size() ? 0 : 1;
}
