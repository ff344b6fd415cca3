# The microphone through a sound server killed and started again during a long run, the memory
# read at each restart: run by lancer-pannes.sh, never by the tests.
qt_add_executable(bench_pannes ${CMAKE_CURRENT_LIST_DIR}/pannes.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../tests/inputs/sonsmicro.h
    ${CMAKE_CURRENT_LIST_DIR}/../tests/commun/serveurson.h)
target_include_directories(bench_pannes PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/.. ${CMAKE_CURRENT_LIST_DIR}/../tests)
portelecteur_lier_tout(bench_pannes)
target_link_libraries(bench_pannes PRIVATE Qt6::Sql PkgConfig::SNDFILE)
