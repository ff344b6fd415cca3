#!/bin/sh
# The integrated metronome: the cost of mixing one buffer, then the clicks heard through the
# integrated output and through each external player installed, side by side on a PulseAudio
# that bench_metronome starts and stops itself. Options go to bench_metronome
# (--clics N, --periode P).
set -eu
cd "$(dirname "$0")/.."
build/bench/bench_mixeur
if [ -x build/bench/bench_metronome ]; then
    build/bench/bench_metronome "$@"
fi
