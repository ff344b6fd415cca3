# The microphone input: the note detector on generated sound, and the whole input through a
# private sound server.
set(son_metronome "${CMAKE_CURRENT_LIST_DIR}/../../resources/sons/SonMetronome0.wav")

portelecteur_add_test(tst_detecteurnotes
    ${CMAKE_CURRENT_LIST_DIR}/tst_detecteurnotes.cpp ${CMAKE_CURRENT_LIST_DIR}/sonsmicro.h)
target_link_libraries(tst_detecteurnotes PRIVATE PkgConfig::SNDFILE)
target_compile_definitions(tst_detecteurnotes PRIVATE SON_METRONOME="${son_metronome}")

portelecteur_add_test(tst_microserveur
    ${CMAKE_CURRENT_LIST_DIR}/tst_microserveur.cpp ${CMAKE_CURRENT_LIST_DIR}/bancmicro.h
    ${CMAKE_CURRENT_LIST_DIR}/sonsmicro.h ${CMAKE_CURRENT_LIST_DIR}/corpus.h)
target_link_libraries(tst_microserveur PRIVATE PkgConfig::SNDFILE PkgConfig::FLUIDSYNTH
    Qt6::Multimedia)
target_compile_definitions(tst_microserveur PRIVATE SON_METRONOME="${son_metronome}")
# It listens for whole sequences: alone on the machine, nothing else starves its streams. Its
# minute and a half takes five or more under the sanitizers, where aligning the recordings is
# slow: Qt Test's own limit of five minutes is lifted to CTest's.
set_tests_properties(tst_microserveur PROPERTIES TIMEOUT 900 RUN_SERIAL TRUE)
set_property(TEST tst_microserveur APPEND PROPERTY ENVIRONMENT QTEST_FUNCTION_TIMEOUT=880000)

# The note detector on recorded instruments, played by FluidSynth from Debian's sound fonts.
portelecteur_add_test(tst_corpusmicro
    ${CMAKE_CURRENT_LIST_DIR}/tst_corpusmicro.cpp ${CMAKE_CURRENT_LIST_DIR}/corpus.h
    ${CMAKE_CURRENT_LIST_DIR}/sonsmicro.h)
target_link_libraries(tst_corpusmicro PRIVATE PkgConfig::SNDFILE PkgConfig::FLUIDSYNTH)
