#!/bin/sh
# The README's pictures of keys, accidentals and clefs: the main window on a 1920 × 1080 virtual
# screen with a window manager, during a checked exercise with a few answers typed, for each clef
# for seven flats with frequent accidentals, and for the grand staff.
#   tools/captures/notation.sh [build folder] [picture folder]
# Needs Xvfb, openbox, xdotool and ImageMagick's import.
set -eu
cd "$(dirname "$0")/../.."
construction=${1:-build}
dossier=${2:-resources/captures}
programme="$construction/portelecteur"
[ -x "$programme" ] || cmake --build "$construction" -j2 --target portelecteur

. tools/captures/ecran.sh
ouvrir_ecran 1920x1080

# capturer NAME CLEF LOW HIGH EXTRAS: one picture of the whole screen; EXTRAS are lines of
# [Extras], separated by spaces.
capturer() {
    maison="$temp/$1"
    mkdir -p "$maison/.config/Portelecteur"
    cat >"$maison/.config/Portelecteur/Portelecteur.ini" <<FIN
[Software]
Portelecteur\\Intervalle=4000
Portelecteur\\NoteBasse=$3
Portelecteur\\NoteHaute=$4
Portelecteur\\NbNotes=4
Portelecteur\\NbMesures=4
Portelecteur\\TypeNotes=toutes
Portelecteur\\TypeCles=$2
Portelecteur\\UtiliserMetronome=0
Portelecteur\\NomNotes=1
Portelecteur\\Zoom=200

[Extras]
Verification=clavier
AMonRythme=1
$(echo "$5" | tr ' ' '\n')
FIN
    photographier "$1" 5
}

capturer cle-sol-armure-3 sol Do4 Sol5 "Armure=3 Alterations=rares"
capturer cle-fa-armure-2 fa Do4 Sol5 "Armure=-2 Alterations=rares"
capturer cle-ut3 sol Do4 Sol5 "Cle=ut3 Armure=-1"
capturer cle-ut4 sol Do4 Sol5 "Cle=ut4 Armure=4"
capturer cle-sol8 sol Do4 Sol5 "Cle=sol8 Armure=1"
capturer sept-bemols-alterations sol Do4 Sol5 "Armure=-7 Alterations=frequentes"
capturer grande-portee sol Do4 Sol5 "Cle=piano Armure=2 Alterations=rares"
