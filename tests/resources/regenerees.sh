#!/bin/sh
# regenerees.sh <generator> <resources folder>: makes every picture again in a scratch folder
# and compares it, byte for byte, with the committed one.
set -eu
generateur=$1
ressources=$2
sortie=$(mktemp -d)
trap 'rm -rf "$sortie"' EXIT

"$generateur" "$sortie" >/dev/null
differences=0
nombre=0
for fichier in "$sortie"/glyphes/*.png "$sortie"/images/*.png; do
    relatif=${fichier#"$sortie"/}
    nombre=$((nombre + 1))
    if ! cmp -s "$fichier" "$ressources/$relatif"; then
        echo "differs from its generator: resources/$relatif" >&2
        differences=$((differences + 1))
    fi
done
[ "$nombre" -eq 50 ] || { echo "the generator wrote $nombre pictures, not 50" >&2; exit 1; }
[ "$differences" -eq 0 ]
echo "$nombre pictures, each byte-identical to its generator's"
