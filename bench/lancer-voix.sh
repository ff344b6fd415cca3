#!/bin/sh
# Names said aloud: the accuracy table on seven synthetic French voices that espeak-ng and sox
# make here, the latency from a word's end to its answer, and the share of one core that
# hearing takes; then the time « Ma voix… » takes. Run by bench.sh after the build; the table
# takes a few minutes.
set -eu
cd "$(dirname "$0")/.."
for programme in espeak-ng sox; do
    if ! command -v "$programme" >/dev/null 2>&1; then
        echo "ÉCHEC : $programme n'est pas installé (tools/dependances.sh l'installe)"
        exit 1
    fi
done
build/bench/bench_voix "$@"
# « Ma voix… » through a private sound server, timed.
QT_QPA_PLATFORM=offscreen flock /tmp/portelecteur-temps-reel.lock build/bench/bench_enrolement
