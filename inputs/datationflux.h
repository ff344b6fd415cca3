#pragma once

#include "commun/horloge.h"

#include <array>
#include <chrono>
#include <cstdint>

// Dates the blocks of a captured stream from the stream's own clock, whatever the sound API.
//
// The sound server says how much the input has recorded by now, its latency included: now
// minus that is the steady-clock instant of the stream's first sample, however late the blocks
// are read. A block cannot be read before it was recorded, though: the earliest that the
// blocks of the last second were read, against their place in the stream, bounds that instant
// from above. A server whose count puts the first sample more than LatenceMax before that bound
// (an input just opened, a monitor of an output) is not believed, and the bound stands.
//
// The server's count jitters a little from one reading to the next: its median over the last
// readings is used. After the first blocks the origin moves by small steps, so that consecutive
// blocks stay contiguous; a large change (the server settling its latency) is followed within a
// few blocks.
class DatationFlux
{
public:
    // Blocks whose reading bounds the origin: about a second's worth.
    static constexpr int TailleArrivees = 128;
    // Readings of the server's count whose median dates the stream; until that many blocks the
    // origin follows each reading at once.
    static constexpr int TailleServeur = 16;
    // The most latency that an input is believed to have.
    static constexpr double LatenceMax = 0.04; // seconds
    // How far the origin may move from one block to the next once settled, at the least.
    static constexpr double PasMaxOrigine = 0.001; // seconds

    // A stream of `frequence` samples per second, whose first block comes next.
    explicit DatationFlux(int frequence);

    // The instant of the first sample of the next block, `nb` samples long, read at `lecture`.
    // `enregistre` is what the server says the input has recorded by then, latency included;
    // zero or less when it cannot tell. Blocks are given once each, in order.
    Instant Dater(std::int64_t nb, Instant lecture, std::chrono::microseconds enregistre);

private:
    int m_frequence = 48000;
    std::int64_t m_lus = 0; // samples dated so far
    std::int64_t m_blocs = 0;
    std::array<double, TailleArrivees> m_arrivees{};
    std::array<double, TailleServeur> m_serveur{};
    double m_origine = 0; // steady-clock seconds of the stream's first sample
};
