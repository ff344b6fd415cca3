#!/bin/sh
# Installs what is missing, builds Portelecteur and runs every test; non-zero on any failure.
set -eu
cd "$(dirname "$0")"
tools/dependances.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)"
cd build
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$(nproc)"
