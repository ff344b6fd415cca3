#!/bin/sh
# The README's pictures of the staff that fills the window, beside the 200 % pictures: the main
# window on a 1920 × 1080 virtual screen with a window manager, at a scale factor of 1 and of 2,
# during a checked exercise with a few answers typed.
#   tools/captures/portee-adaptee.sh [build folder] [picture folder]
# Needs Xvfb, openbox, xdotool and ImageMagick's import.
set -eu
cd "$(dirname "$0")/../.."
construction=${1:-build}
dossier=${2:-resources/captures}
programme="$construction/portelecteur"
[ -x "$programme" ] || cmake --build "$construction" -j2 --target portelecteur

. tools/captures/ecran.sh
ouvrir_ecran 1920x1080

# capturer NAME SCALE ADAPTEE: one picture of the whole screen.
capturer() {
    maison="$temp/$1"
    mkdir -p "$maison/.config/Portelecteur"
    cat >"$maison/.config/Portelecteur/Portelecteur.ini" <<FIN
[Software]
Portelecteur\\Intervalle=2000
Portelecteur\\NoteBasse=Do4
Portelecteur\\NoteHaute=Sol6
Portelecteur\\NbNotes=4
Portelecteur\\NbMesures=4
Portelecteur\\TypeNotes=doublecroche
Portelecteur\\TypeCles=sol
Portelecteur\\UtiliserMetronome=0
Portelecteur\\NomNotes=1
Portelecteur\\Zoom=200

[Extras]
Verification=clavier
AMonRythme=1
PorteeAdaptee=$3
FIN
    photographier "$1" 3 QT_SCALE_FACTOR="$2"
}

capturer portee-adaptee-1920x1080 1 1
capturer portee-adaptee-echelle2 2 1
capturer images-200-1920x1080 1 0
capturer images-200-echelle2 2 0
