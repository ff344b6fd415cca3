# The MIDI input: its bytes and names without a MIDI system, then on a JACK server of the
# test's own, then with no MIDI system at all (a process of its own, no server started).
portelecteur_add_test(tst_midianalyseur ${CMAKE_CURRENT_LIST_DIR}/tst_midianalyseur.cpp)
portelecteur_add_test(tst_midijack ${CMAKE_CURRENT_LIST_DIR}/tst_midijack.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../commun/serveurjack.h)
target_include_directories(tst_midijack PRIVATE ${CMAKE_CURRENT_LIST_DIR}/..)
portelecteur_add_test(tst_midisanssysteme ${CMAKE_CURRENT_LIST_DIR}/tst_midisanssysteme.cpp)
