#!/bin/sh
# Installs the Debian packages that building, running and testing Portelecteur need.
# Does nothing (and does not touch apt) when they are all there already.
set -eu

paquets="cmake g++ make pkg-config qt6-base-dev qt6-base-dev-tools qt6-translations-l10n
libgl-dev fonts-liberation2 fonts-dejavu-core alsa-utils desktop-file-utils appstream
libbenchmark-dev clang"

manquants=""
for p in $paquets; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed"; then
        manquants="$manquants $p"
    fi
done

if [ -z "$manquants" ]; then
    exit 0
fi

echo "Installation des paquets manquants :$manquants"
sudo_si_besoin=""
if [ "$(id -u)" -ne 0 ]; then
    sudo_si_besoin="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$sudo_si_besoin apt-get update -q
# shellcheck disable=SC2086
$sudo_si_besoin apt-get install -y -q --no-install-recommends $manquants
