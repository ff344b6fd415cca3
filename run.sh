#!/bin/sh
# Installs what is missing, builds Portelecteur and starts it.
set -eu
cd "$(dirname "$0")"
tools/dependances.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target portelecteur

# The metronome plays ~/.Portelecteur/SonMetronome0.wav; give a fresh account the program's own.
son="$HOME/.Portelecteur/SonMetronome0.wav"
if [ ! -e "$son" ] && [ -f resources/sons/SonMetronome0.wav ]; then
    mkdir -p "$HOME/.Portelecteur"
    cp resources/sons/SonMetronome0.wav "$son"
    echo "Son du métronome installé dans $son"
fi

exec ./build/portelecteur "$@"
