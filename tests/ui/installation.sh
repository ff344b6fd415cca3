#!/bin/sh
# installation.sh <cmake> <build folder>: installs into a scratch prefix, then checks what a
# desktop needs. A missing validator is a failure: an unchecked file may keep the program off
# menus.
set -eu
cmake=$1
construction=$2
prefixe=$(mktemp -d)
trap 'rm -rf "$prefixe"' EXIT

"$cmake" --install "$construction" --prefix "$prefixe" >/dev/null

id=org.example.Portelecteur
for fichier in \
    bin/portelecteur \
    share/applications/$id.desktop \
    share/icons/hicolor/72x72/apps/$id.png \
    share/metainfo/$id.metainfo.xml \
    share/portelecteur/SonMetronome0.wav \
    share/doc/portelecteur/copyright; do
    if [ ! -s "$prefixe/$fichier" ]; then
        echo "missing after install: $fichier" >&2
        exit 1
    fi
done
[ -x "$prefixe/bin/portelecteur" ] || { echo "bin/portelecteur is not executable" >&2; exit 1; }

# The large libraries come with the modules, which the program looks for in
# <prefix>/lib*/portelecteur when first used; the program itself needs none of them.
for module in son note midi ecoute progres; do
    if ! ls "$prefixe"/lib*/portelecteur/libportelecteur-$module.so >/dev/null 2>&1 &&
        ! ls "$prefixe"/lib/*/portelecteur/libportelecteur-$module.so >/dev/null 2>&1; then
        echo "missing after install: the module $module (lib*/portelecteur)" >&2
        exit 1
    fi
done
lourdes=$(readelf -d "$prefixe/bin/portelecteur" | grep NEEDED |
    grep -E 'aubio|avcodec|Multimedia|Charts|rtmidi|jack|sndfile|pulse|fluidsynth' || true)
if [ -n "$lourdes" ]; then
    echo "the program links what its modules should bring:" >&2
    echo "$lourdes" >&2
    exit 1
fi

for outil in desktop-file-validate appstreamcli file; do
    command -v "$outil" >/dev/null || { echo "$outil is not installed" >&2; exit 1; }
done
icone=$prefixe/share/icons/hicolor/72x72/apps/$id.png
if ! file -b "$icone" | grep -q 'PNG image data, 72 x 72'; then
    echo "not a 72 x 72 PNG: $icone" >&2
    exit 1
fi

# Warnings too: some menus drop entries that only warn.
remarques=$(desktop-file-validate "$prefixe/share/applications/$id.desktop" 2>&1) || {
    echo "$remarques" >&2; exit 1; }
if echo "$remarques" | grep -qE 'error|warning'; then
    echo "$remarques" >&2
    exit 1
fi
# The X class of the program's windows is its application name, "Portelecteur".
grep -qx 'StartupWMClass=Portelecteur' "$prefixe/share/applications/$id.desktop" || {
    echo "the desktop entry does not name the windows' class" >&2; exit 1; }
appstreamcli validate --no-net "$prefixe/share/metainfo/$id.metainfo.xml"
# The licence installed is the one the AppStream file declares.
licence=$(sed -n 's:.*<project_license>\(.*\)</project_license>.*:\1:p' \
    "$prefixe/share/metainfo/$id.metainfo.xml")
if ! head -n 1 "$prefixe/share/doc/portelecteur/copyright" | grep -q "^$licence License$"; then
    echo "share/doc/portelecteur/copyright is not the $licence licence" >&2
    exit 1
fi
echo "installation ok"
