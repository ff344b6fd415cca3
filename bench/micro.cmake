# Answers played into the microphone, through a private sound server: run by lancer-micro.sh.
qt_add_executable(bench_micro ${CMAKE_CURRENT_LIST_DIR}/bench_micro.cpp
    ${CMAKE_CURRENT_LIST_DIR}/rapport.h ${CMAKE_CURRENT_LIST_DIR}/../tests/inputs/bancmicro.h
    ${CMAKE_CURRENT_LIST_DIR}/../tests/inputs/sonsmicro.h)
target_include_directories(bench_micro PRIVATE ${CMAKE_CURRENT_LIST_DIR}/..)
portelecteur_lier_tout(bench_micro)
target_link_libraries(bench_micro PRIVATE Qt6::Test Qt6::Multimedia
    PkgConfig::SNDFILE benchmark::benchmark)
target_compile_definitions(bench_micro PRIVATE
    SON_METRONOME="${CMAKE_CURRENT_LIST_DIR}/../resources/sons/SonMetronome0.wav")
