#!/bin/sh
# What the program costs at start beside a bare Qt window, both started in turn on an X display
# of their own (Xvfb with openbox, as a desktop would show them), every setting at its default.
# Without Xvfb, on the offscreen platform. Options go to bench_demarrage (--fois N).
set -eu
cd "$(dirname "$0")/.."
b=build/bench
if command -v Xvfb >/dev/null && command -v openbox >/dev/null; then
    ecran=:$((90 + $$ % 100))
    Xvfb "$ecran" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb=$!
    trap 'kill $xvfb 2>/dev/null' EXIT
    i=0
    while [ ! -e "/tmp/.X11-unix/X${ecran#:}" ] && [ $i -lt 100 ]; do
        sleep 0.05
        i=$((i + 1))
    done
    DISPLAY=$ecran openbox >/dev/null 2>&1 &
    openbox=$!
    trap 'kill $openbox $xvfb 2>/dev/null' EXIT
    export DISPLAY=$ecran
    unset QT_QPA_PLATFORM
else
    export QT_QPA_PLATFORM=offscreen
fi
"$b/bench_demarrage" "$(pwd)/$b/libbanc_pret.so" "$(pwd)/build/portelecteur" \
    "$(pwd)/$b/banc_fenetre_nue" "$@"
