# The microphone's note detector on recorded instruments rendered by FluidSynth, today's beside
# the one of before (bench/avant/): run by lancer-corpus.sh.
qt_add_executable(bench_corpus ${CMAKE_CURRENT_LIST_DIR}/bench_corpus.cpp
    ${CMAKE_CURRENT_LIST_DIR}/avant/detecteurnotes.h
    ${CMAKE_CURRENT_LIST_DIR}/avant/detecteurnotes.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../tests/inputs/corpus.h
    ${CMAKE_CURRENT_LIST_DIR}/../tests/inputs/sonsmicro.h)
target_include_directories(bench_corpus PRIVATE ${CMAKE_CURRENT_LIST_DIR}/..
    ${CMAKE_CURRENT_LIST_DIR})
portelecteur_lier_tout(bench_corpus)
target_link_libraries(bench_corpus PRIVATE PkgConfig::SNDFILE PkgConfig::FLUIDSYNTH
    benchmark::benchmark)
