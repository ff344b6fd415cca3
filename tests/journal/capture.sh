#!/bin/sh
# The README's picture of "Progrès…": the window after a scripted week of practice, on a
# virtual screen with a window manager, framed as the user sees it.
#   tests/journal/capture.sh [build folder] [picture]
# Needs Xvfb, openbox, xdotool and ImageMagick's import.
set -eu
cd "$(dirname "$0")/../.."
construction=${1:-build}
image=${2:-resources/captures/progres.png}
programme="$construction/tests/journal/capture_progres"
[ -x "$programme" ] || cmake --build "$construction" -j2 --target capture_progres

temp=$(mktemp -d)
xvfb=""
gestionnaire=""
fenetre=""
finir() {
    for p in $fenetre $gestionnaire $xvfb; do
        kill "$p" 2>/dev/null || true
    done
    wait 2>/dev/null || true
    rm -rf "$temp"
}
trap finir EXIT INT TERM

# A display number of our own, chosen by the server.
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$temp/ecran" 2>"$temp/xvfb.log" &
xvfb=$!
for _ in $(seq 50); do
    [ -s "$temp/ecran" ] && break
    sleep 0.1
done
DISPLAY=":$(cat "$temp/ecran")"
export DISPLAY
unset QT_QPA_PLATFORM
openbox >"$temp/openbox.log" 2>&1 &
gestionnaire=$!
sleep 1

"$programme" "$temp" >"$temp/capture.log" 2>&1 &
fenetre=$!
id=$(timeout 60 xdotool search --sync --onlyvisible --name '^Progrès$' | head -n 1)
xdotool windowactivate --sync "$id" 2>/dev/null || true
sleep 1.5
import -window "$id" -frame "$image"
echo "$image"
