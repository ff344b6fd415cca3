#!/bin/sh
# Rebuilds the metronome's click: tools/son/generer.sh [output.wav]
set -eu
ici=$(cd "$(dirname "$0")" && pwd)
sortie=${1:-$ici/../../resources/sons/SonMetronome0.wav}
temp=$(mktemp -d)
trap 'rm -rf "$temp"' EXIT
${CXX:-g++} -std=c++20 -O2 -Wall -Wextra -Werror -o "$temp/generer_clic" "$ici/generer_clic.cpp"
"$temp/generer_clic" >"$temp/clic.wav"
mv "$temp/clic.wav" "$sortie"
