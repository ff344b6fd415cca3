# Sourced by the scripts that take the README's pictures: a virtual screen of its own (Xvfb
# chooses the display number) with a window manager, both stopped, with the program `fenetre`
# names, when the script ends.
#   ouvrir_ecran 1920x1080
# Leaves DISPLAY set and `temp`, a folder that goes with the screen.
#   photographier NAME SECONDS [VARIABLE=VALUE...]
# Starts `programme` at home in $temp/NAME (its settings written there beforehand), with the
# variables given, starts a checked exercise, types three answers once the first display has
# come, SECONDS after the start, and takes the whole screen into $dossier/NAME.png.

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

ouvrir_ecran() {
    Xvfb -displayfd 3 -screen 0 "$1x24" -nolisten tcp 3>"$temp/ecran" 2>"$temp/xvfb.log" &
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
}

# `programme` and `dossier` are the sourcing script's.
# shellcheck disable=SC2154
photographier() {
    nom=$1
    attente=$2
    shift 2
    maison="$temp/$nom"
    env HOME="$maison" XDG_CONFIG_HOME="$maison/.config" "$@" "$programme" >"$temp/$nom.log" 2>&1 &
    fenetre=$!
    id=$(timeout 60 xdotool search --sync --onlyvisible --name "entraînement" | head -n 1)
    xdotool windowactivate --sync "$id" 2>/dev/null || true
    sleep 1
    xdotool key --window "$id" ctrl+t
    # The first display comes with the first tick, one interval later.
    sleep "$attente"
    # Three answers: right or wrong as the random notes fall.
    for touche in d s m; do
        xdotool key --window "$id" "$touche"
        sleep 0.3
    done
    sleep 0.5
    import -window root "$dossier/$nom.png"
    kill "$fenetre" 2>/dev/null || true
    wait "$fenetre" 2>/dev/null || true
    fenetre=""
    echo "$dossier/$nom.png"
}
