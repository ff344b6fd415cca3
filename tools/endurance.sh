#!/bin/sh
# The full soak: 100 000 displays through the real tick, with every combination of clef, zoom,
# note value, rests, names, bars per display and offset reading, in the release build; with
# --asan also under AddressSanitizer and UndefinedBehaviorSanitizer (build-asan). Prints the
# figures that the README's Reliability section quotes. Non-zero on any failure.
#   tools/endurance.sh [--asan] [displays]
# PORTELECTEUR_BUILD names the release build folder (build by default, as ./bench.sh uses).
set -eu
cd "$(dirname "$0")/.."

asan=non
if [ "${1:-}" = "--asan" ]; then
    asan=oui
    shift
fi
affichages=${1:-100000}
echecs=0

soak() {
    dossier=$1
    shift
    cmake --build "$dossier" -j2 --target tst_endurance >/dev/null
    journal="$dossier/endurance.log"
    debut=$(date +%s)
    statut=0
    env "$@" PORTELECTEUR_AFFICHAGES="$affichages" QT_QPA_PLATFORM=offscreen \
        "$dossier/tests/fiabilite/tst_endurance" >"$journal" 2>&1 || statut=$?
    sed -n 's/^QINFO *: [^ ]* endurance: /  /p' "$journal"
    if [ "$statut" -eq 0 ]; then
        echo "$dossier: ok in $(($(date +%s) - debut)) s"
    else
        echo "$dossier: FAILED (exit $statut), log in $journal"
        grep -E "FAIL|ERROR|runtime error|Sanitizer" "$journal" | head -n 20
        echecs=$((echecs + 1))
    fi
}

echo "Endurance: $affichages displays ($(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg))"
release=${PORTELECTEUR_BUILD:-build}
cmake -S . -B "$release" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
soak "$release"
if [ "$asan" = oui ]; then
    cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPORTELECTEUR_SANITIZE=ON \
        -DPORTELECTEUR_BENCH=OFF >/dev/null
    soak build-asan ASAN_OPTIONS=detect_leaks=1 \
        LSAN_OPTIONS="suppressions=$(pwd)/tools/lsan.supp:print_suppressions=0" \
        UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
fi
[ "$echecs" -eq 0 ]
