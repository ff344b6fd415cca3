# Names spoken aloud: the accuracy table on synthetic voices, the latency and the CPU share.
portelecteur_add_bench(bench_voix ${CMAKE_CURRENT_LIST_DIR}/bench_voix.cpp rapport.h
    ${CMAKE_SOURCE_DIR}/tests/inputs/voixsynthese.h)
target_include_directories(bench_voix PRIVATE ${CMAKE_SOURCE_DIR}/tests)
target_compile_definitions(bench_voix PRIVATE PORTELECTEUR_SOURCES="${CMAKE_SOURCE_DIR}")
# « Ma voix… » through a private sound server, a script saying each name when asked.
portelecteur_add_bench(bench_enrolement ${CMAKE_CURRENT_LIST_DIR}/bench_enrolement.cpp rapport.h
    ${CMAKE_SOURCE_DIR}/tests/inputs/voixsynthese.h ${CMAKE_SOURCE_DIR}/tests/inputs/bancmicro.h)
target_include_directories(bench_enrolement PRIVATE ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(bench_enrolement PRIVATE Qt6::Test Qt6::Multimedia)
