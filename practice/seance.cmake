# A checked run: the checker fed by the exercise's displays, and the marks it leaves.
target_sources(portelecteur_core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/seance.h ${CMAKE_CURRENT_LIST_DIR}/seance.cpp)
