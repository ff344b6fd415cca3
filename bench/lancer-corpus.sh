#!/bin/sh
# The microphone's note detector on recorded instruments rendered by FluidSynth from Debian's
# sound fonts, the detector of before beside today's: no sound server, a few minutes of
# processor; "sh bench/lancer-corpus.sh --rapide" plays 12 notes per sequence.
set -eu
cd "$(dirname "$0")/.."
exec build/bench/bench_corpus "$@"
