#!/bin/sh
# The microphone's table: sequences played through a private PulseAudio server, about twelve
# minutes of sound; "sh bench/lancer-micro.sh --rapide" plays 4 notes per second only.
set -eu
cd "$(dirname "$0")/.."
exec build/bench/bench_micro "$@"
