# From a MIDI note-on to its answer on the main thread, through a JACK server that the program
# starts itself (bench/lancer-midi.sh runs it).
portelecteur_add_bench(bench_midi ${CMAKE_CURRENT_LIST_DIR}/bench_midi.cpp
    ${CMAKE_CURRENT_LIST_DIR}/rapport.h ${CMAKE_CURRENT_LIST_DIR}/../tests/commun/serveurjack.h)
