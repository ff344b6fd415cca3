#pragma once

#include <QString>

#include <optional>
#include <vector>

// A sound in memory: interleaved frames of `canaux` samples, each within -1 to 1.
struct SonClic
{
    int taux = 0;
    int canaux = 0;
    std::vector<float> echantillons;

    qint64 Trames() const { return canaux > 0 ? qint64(echantillons.size()) / canaux : 0; }
};

// Longer sounds are cut: a metronome's click lasts a fraction of a second, and a whole piece of
// music chosen by mistake must not fill the memory.
constexpr int DureeMaxSonClicSecondes = 10;

// Reads the sound file `chemin` with libsndfile. When it cannot be read, returns nothing and
// puts the reason, in French, in `erreur`.
std::optional<SonClic> LireSonClic(const QString &chemin, QString *erreur = nullptr);

// The sound with `canaux` channels at `taux` frames per second: a mono sound goes to every
// channel, several channels are averaged into one, extra channels are dropped and missing ones
// stay silent; another rate is converted with libsamplerate.
SonClic AdapterSonClic(const SonClic &son, int taux, int canaux);

// The largest absolute sample.
float Crete(const SonClic &son);
