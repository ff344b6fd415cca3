#!/bin/sh
# Builds the fuzz targets with clang and runs each one for a bounded time, starting from its
# committed seeds. Non-zero when a target finds a crash, a broken invariant or a leak.
#   tests/fuzz/lancer.sh [seconds per target]     (60 by default)
# The inputs found are kept in build-fuzz/corpus/, a failing one in build-fuzz/artefacts/;
# replay one with: build-fuzz/fuzz_<target> build-fuzz/artefacts/<file>
set -u
cd "$(dirname "$0")/../.." || exit 1
racine=$(pwd)
duree=${1:-60}
construction=${PORTELECTEUR_BUILD_FUZZ:-$racine/build-fuzz}

CC=clang CXX=clang++ cmake -S tests/fuzz -B "$construction" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    >/dev/null || exit 1
cmake --build "$construction" -j2 >"$construction/construction.log" 2>&1 || {
    tail -n 40 "$construction/construction.log"
    exit 1
}

# The settings target saves a file at every input, and QSettings syncs it to disk: a folder in
# memory keeps it fast. A target that stops on a finding leaves its files behind: the folder
# goes at the end.
if [ -d /dev/shm ] && [ -w /dev/shm ]; then
    TMPDIR=$(mktemp -d /dev/shm/portelecteur-fuzz.XXXXXX)
else
    TMPDIR=$(mktemp -d)
fi
export TMPDIR
trap 'rm -rf "$TMPDIR"' EXIT
# Qt decodes the "@Variant(...)" values of a settings file trusting the sizes written there, and
# may ask for tens of gigabytes at once. The program survives both answers of the C library:
# null, or address space it never touches. ASan would touch it, so here it answers null above
# a gigabyte, as a small machine would.
ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=1:max_allocation_size_mb=1024}
LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$racine/tools/lsan.supp:print_suppressions=0}
UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS

mkdir -p "$construction/artefacts"
reussis=0
echecs=0
for source in tests/fuzz/fuzz_*.cpp; do
    cible=$(basename "$source" .cpp)
    cible=${cible#fuzz_}
    corpus="$construction/corpus/$cible"
    journal="$construction/fuzz_$cible.log"
    mkdir -p "$corpus"
    set -- -max_total_time="$duree" -timeout=25 -print_final_stats=1 \
        -artifact_prefix="$construction/artefacts/$cible-"
    if [ -f "tests/fuzz/$cible.dict" ]; then
        set -- "$@" -dict="$racine/tests/fuzz/$cible.dict"
    fi
    # libFuzzer's own leak check stops every thread after each input that allocated more than
    # it freed, which Qt's caches make the rule: twenty times slower. LeakSanitizer still
    # checks the whole run when it ends and fails it on a leak.
    "$construction/fuzz_$cible" "$@" -detect_leaks=0 "$corpus" "$racine/tests/fuzz/corpus/$cible" \
        >"$journal" 2>&1
    statut=$?
    executes=$(sed -n 's/^stat::number_of_executed_units: *//p' "$journal")
    couverture=$(sed -n 's/^#[0-9]*[[:space:]]*DONE[[:space:]]*cov: \([0-9]*\).*/\1/p' "$journal")
    if [ "$statut" -eq 0 ]; then
        reussis=$((reussis + 1))
        echo "fuzz_$cible: ok, ${executes:-?} inputs in $duree s, ${couverture:-?} edges covered"
    else
        echecs=$((echecs + 1))
        echo "fuzz_$cible: FAILED (exit $statut), log in $journal"
        grep -E "invariant broken|ERROR:|SUMMARY:|runtime error|Test unit written" "$journal" \
            | head -n 20
    fi
done

echo "fuzzers: $reussis passed, $echecs failed"
[ "$echecs" -eq 0 ]
