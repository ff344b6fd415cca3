# The integrated metronome: what mixing one buffer costs, and the clicks as a listener hears
# them on a sound server of the program's own, beside the external players'. bench.sh runs both
# through lancer-metronome.sh.
portelecteur_add_bench(bench_mixeur bench_mixeur.cpp)
target_compile_definitions(bench_mixeur PRIVATE
    SON_METRONOME="${CMAKE_CURRENT_SOURCE_DIR}/../resources/sons/SonMetronome0.wav")

# Replaces malloc to count the output thread's heap blocks: a sanitizer build goes without it.
if(NOT PORTELECTEUR_SANITIZE)
    qt_add_executable(bench_metronome metronome.cpp)
    target_include_directories(bench_metronome PRIVATE
        ${CMAKE_CURRENT_SOURCE_DIR}/.. ${CMAKE_CURRENT_SOURCE_DIR}/../tests)
    portelecteur_lier_tout(bench_metronome)
    target_compile_definitions(bench_metronome PRIVATE
        SON_METRONOME="${CMAKE_CURRENT_SOURCE_DIR}/../resources/sons/SonMetronome0.wav")
endif()
