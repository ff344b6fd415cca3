#!/bin/sh
# Installs what is missing, builds Portelecteur and runs its benchmarks, printing each figure
# beside its target. Not part of the tests: the figures depend on the machine and its load.
#   ./bench.sh            the clock over 60 s, the resident size over 2 minutes
#   ./bench.sh --complet  the resident size over 10 minutes, as its target is stated
set -eu
cd "$(dirname "$0")"

duree_memoire=120
case "${1:-}" in
    --complet) duree_memoire=600 ;;
    "") ;;
    *)
        echo "Usage : $0 [--complet]" >&2
        exit 2
        ;;
esac

tools/dependances.sh
# The benchmarks may have been switched off in this build directory: they are what runs here.
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPORTELECTEUR_BENCH=ON >/dev/null
cmake --build build -j"$(nproc)"

temp=$(mktemp -d)
trap 'rm -rf "$temp"' EXIT
journal="$temp/journal"
: >"$journal"
# The programs choose the offscreen platform themselves, with an HD screen for the window.
unset QT_QPA_PLATFORM
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$temp}"

echo
echo "Machine : $(nproc) cœurs,$(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2)," \
    "$(awk '/MemTotal/ { printf "%.0f Gio", $2 / 1048576 }' /proc/meminfo)"
echo "Charge (1, 5, 15 min) : $(cut -d' ' -f1-3 /proc/loadavg)"

lancer() {
    echo
    echo "== $*"
    { "$@" 2>&1 || echo "ÉCHEC ($*) : code $?"; } | tee -a "$journal"
}

lancer build/bench/bench_affichage
lancer build/bench/bench_gravure
lancer build/bench/bench_son
lancer build/bench/bench_verification
lancer build/bench/bench_allocations
lancer build/bench/bench_horloge
lancer build/bench/bench_horloge --memoire --duree "$duree_memoire"

# Measurements that need servers or generated material of their own have a script each.
for script in bench/lancer-*.sh; do
    [ -f "$script" ] && lancer sh "$script"
done

if [ -f tools/endurance.sh ]; then
    echo
    echo "== tools/endurance.sh"
    if [ -x tools/endurance.sh ]; then
        tools/endurance.sh || echo "ÉCHEC (tools/endurance.sh) : code $?" | tee -a "$journal"
    else
        sh tools/endurance.sh || echo "ÉCHEC (tools/endurance.sh) : code $?" | tee -a "$journal"
    fi
fi

echo
echo "== Résumé (charge à la fin : $(cut -d' ' -f1-3 /proc/loadavg))"
grep -E '^\[(cible|CIBLE)' "$journal" || true
manquees=$(grep -c '^\[CIBLE MANQUÉE\]' "$journal" || true)
echecs=$(grep -c '^ÉCHEC' "$journal" || true)
echo "Cibles manquées : $manquees ; programmes en échec : $echecs"
[ "$echecs" -eq 0 ]
