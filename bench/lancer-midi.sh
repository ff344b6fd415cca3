#!/bin/sh
# The MIDI latency benchmark: it starts its own JACK servers (dummy driver, private names), one
# per period measured, and stops each one when done, so nothing else is needed here.
set -eu
cd "$(dirname "$0")/.."
build/bench/bench_midi "$@"
