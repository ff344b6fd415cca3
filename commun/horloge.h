#pragma once

#include <chrono>

// Answers, clicks and displays are dated with the steady clock, the one clock that never jumps.
using Horloge = std::chrono::steady_clock;
using Instant = Horloge::time_point;

// The run control's rhythm as Exercice::Initialiser leaves it: a tick every `periodeMs`, a click
// every `topsMetronome` ticks and a display every `topsAffichage` ticks. The first tick comes
// one period after the start; it sounds the first click and draws the first display.
struct Cadence
{
    int periodeMs = 1000;
    int topsMetronome = 1;
    int topsAffichage = 1;

    bool operator==(const Cadence &) const = default;
};
