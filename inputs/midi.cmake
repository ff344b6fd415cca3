# Answers from a MIDI keyboard, through RtMidi (ALSA's sequencer and JACK). libjack is linked
# too, so that its messages go to the debug log rather than to the terminal.
target_sources(portelecteur_core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/midianalyseur.h ${CMAKE_CURRENT_LIST_DIR}/midianalyseur.cpp
    ${CMAKE_CURRENT_LIST_DIR}/midifile.h
    ${CMAKE_CURRENT_LIST_DIR}/midiports.h ${CMAKE_CURRENT_LIST_DIR}/midiports.cpp
    ${CMAKE_CURRENT_LIST_DIR}/midientree.h ${CMAKE_CURRENT_LIST_DIR}/midientree.cpp)
target_link_libraries(portelecteur_core PUBLIC PkgConfig::RTMIDI PkgConfig::JACK)
