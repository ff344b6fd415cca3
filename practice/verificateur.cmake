target_sources(portelecteur_core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/verificateur.h ${CMAKE_CURRENT_LIST_DIR}/verificateur.cpp)
