# The libraries that the program's folders use, found once for the program and for the fuzz
# targets alike. The imported targets are global so that every folder may link them.
find_package(Qt6 6.4 REQUIRED COMPONENTS Core Gui Widgets Multimedia Sql Charts)
find_package(PkgConfig REQUIRED)
pkg_check_modules(SNDFILE REQUIRED IMPORTED_TARGET GLOBAL sndfile)
pkg_check_modules(RTMIDI REQUIRED IMPORTED_TARGET GLOBAL rtmidi)
pkg_check_modules(JACK REQUIRED IMPORTED_TARGET GLOBAL jack)
pkg_check_modules(AUBIO REQUIRED IMPORTED_TARGET GLOBAL aubio)
pkg_check_modules(SAMPLERATE REQUIRED IMPORTED_TARGET GLOBAL samplerate)
pkg_check_modules(PULSE REQUIRED IMPORTED_TARGET GLOBAL libpulse)
# FluidSynth plays the right note after a wrong answer, and the recorded instruments of the
# microphone's tests and benchmark, from a sound font.
pkg_check_modules(FLUIDSYNTH REQUIRED IMPORTED_TARGET GLOBAL fluidsynth)
