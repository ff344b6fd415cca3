# Sourced by the scripts that take the README's pictures: a virtual screen of its own (Xvfb
# chooses the display number) with a window manager, both stopped, with the program `fenetre`
# names, when the script ends.
#   ouvrir_ecran 1920x1080
# Leaves DISPLAY set and `temp`, a folder that goes with the screen.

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
