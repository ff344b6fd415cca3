#!/bin/sh
# Installs the Debian packages that building, running and testing Portelecteur need.
# Does nothing (and does not touch apt) when they are all there already.
set -eu

# Building and the program's own libraries: Qt (widgets, sound, SQL, charts), libpulse for the
# sound server's streams, libsndfile for the click and libsamplerate to bring it to the output's
# rate, RtMidi for MIDI keyboards, aubio for pitch, onsets and voice features, FluidSynth and
# its General MIDI sound font for the right note played after a wrong answer; the fonts, and
# the music font from which the tests make the pictures again.
paquets="cmake g++ make pkg-config qt6-base-dev qt6-base-dev-tools qt6-translations-l10n
libgl-dev qt6-multimedia-dev libpulse-dev libqt6sql6-sqlite qt6-charts-dev libqt6opengl6-dev
libsndfile1-dev libsamplerate0-dev librtmidi-dev libaubio-dev fonts-liberation2 fonts-dejavu-core lilypond-fonts
libfluidsynth-dev fluid-soundfont-gm desktop-file-utils appstream imagemagick"
# Testing and measuring: real sound and MIDI servers started by the tests themselves, players
# for the external metronome, synthetic voices and tones, the benchmark library, clang for the
# fuzzers; recorded instruments for the microphone, played by FluidSynth from two sampled sound
# fonts (the second here).
paquets="$paquets alsa-utils libasound2-plugins pulseaudio pulseaudio-utils jackd2 sox
espeak-ng libbenchmark-dev clang xvfb openbox xdotool timgm6mb-soundfont"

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
# jackd2 asks whether to give realtime rights to the audio group: no, the tests run it without.
echo "jackd2 jackd/tweak_rt_limits boolean false" | $sudo_si_besoin debconf-set-selections
$sudo_si_besoin apt-get update -q
# shellcheck disable=SC2086
$sudo_si_besoin apt-get install -y -q --no-install-recommends $manquants
