#!/bin/sh
# regenerees.sh <generator> <resources folder>: makes every picture again in a scratch folder
# and compares it with the committed one: byte for byte, or, where Qt's rasteriser took another
# vector path on this processor, within one level of antialiasing on each channel.
set -eu
generateur=$1
ressources=$2
sortie=$(mktemp -d)
trap 'rm -rf "$sortie"' EXIT

"$generateur" "$sortie" >/dev/null
differences=0
nombre=0
approchees=0
for fichier in "$sortie"/glyphes/*.png "$sortie"/images/*.png; do
    relatif=${fichier#"$sortie"/}
    nombre=$((nombre + 1))
    cmp -s "$fichier" "$ressources/$relatif" && continue
    # The largest difference of any channel of any pixel, on ImageMagick's 16-bit scale: one
    # level of 8 bits is 257.
    ecart=$(compare -metric PAE "$fichier" "$ressources/$relatif" null: 2>&1 | cut -d' ' -f1) || true
    if [ -n "$ecart" ] && awk -v e="$ecart" 'BEGIN { exit !(e <= 257) }'; then
        approchees=$((approchees + 1))
        continue
    fi
    echo "differs from its generator: resources/$relatif (largest difference: ${ecart:-?})" >&2
    differences=$((differences + 1))
done
[ "$nombre" -eq 50 ] || { echo "the generator wrote $nombre pictures, not 50" >&2; exit 1; }
[ "$differences" -eq 0 ]
echo "$nombre pictures, $((nombre - approchees)) byte-identical to its generator's, $approchees within one level"
