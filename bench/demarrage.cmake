# What the program costs at start beside a bare Qt window (bench/lancer-demarrage.sh runs it).
add_library(banc_pret MODULE ${CMAKE_CURRENT_LIST_DIR}/demarrage/pret.cpp)
target_link_libraries(banc_pret PRIVATE Qt6::Core)
qt_add_executable(banc_fenetre_nue ${CMAKE_CURRENT_LIST_DIR}/demarrage/fenetrenue.cpp)
target_link_libraries(banc_fenetre_nue PRIVATE Qt6::Widgets)
qt_add_executable(bench_demarrage ${CMAKE_CURRENT_LIST_DIR}/demarrage/demarrage.cpp)
target_link_libraries(bench_demarrage PRIVATE Qt6::Core)
add_dependencies(bench_demarrage banc_pret banc_fenetre_nue portelecteur)
