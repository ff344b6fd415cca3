#!/bin/sh
# Regenerates the committed pictures of resources/ (glyphes/*.png, images/apropos.png,
# images/icone.png) from LilyPond's Emmentaler font: apt-get install lilypond-fonts.
# Usage: tools/glyphes/regenerer.sh [--planche FOLDER]
#   --planche also writes proof sheets: every picture set on staves as the program places them.
# The generator is configured on its own (build-glyphes-outil/), so this works even when the
# program cannot be configured. A second run rewrites byte-identical files.
set -eu
depot=$(cd "$(dirname "$0")/../.." && pwd)
construction=${CONSTRUCTION:-$depot/build-glyphes-outil}
cmake -S "$depot/tools/glyphes" -B "$construction" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$construction" -j2 >/dev/null
QT_QPA_PLATFORM=offscreen "$construction/portelecteur_glyphes" "$@" "$depot/resources"
echo "Images écrites dans $depot/resources"
