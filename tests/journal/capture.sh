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

. tools/captures/ecran.sh
ouvrir_ecran 1280x800

"$programme" "$temp" >"$temp/capture.log" 2>&1 &
fenetre=$!
id=$(timeout 60 xdotool search --sync --onlyvisible --name '^Progrès$' | head -n 1)
xdotool windowactivate --sync "$id" 2>/dev/null || true
sleep 1.5
import -window "$id" -frame "$image"
echo "$image"
