#pragma once

#include "commun/horloge.h"

#include <functional>

// Whether the program's own metronome clicks at some moment between `debut` and `fin`: what an
// input that hears the room hears then is a click, not an answer. Asked from the capture's
// thread. An empty gate (the external player, whose clicks nobody can date) leaves each input
// to its own defences.
using PorteClic = std::function<bool(Instant debut, Instant fin)>;
