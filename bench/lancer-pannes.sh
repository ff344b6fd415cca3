#!/bin/sh
# The soak of faults: the microphone checking answers through a private PulseAudio that is
# killed and started again, the memory read at each restart.
#   sh bench/lancer-pannes.sh            5 restarts in 2 minutes (what ./bench.sh runs)
#   sh bench/lancer-pannes.sh --complet  20 restarts in 10 minutes, as its target is stated
set -eu
cd "$(dirname "$0")/.."
case "${1:-}" in
    --complet) exec build/bench/bench_pannes --redemarrages 20 --duree 10 ;;
    "") exec build/bench/bench_pannes --redemarrages 5 --duree 2 ;;
    *) exec build/bench/bench_pannes "$@" ;;
esac
