target_sources(portelecteur_core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/reponse.h ${CMAKE_CURRENT_LIST_DIR}/reponse.cpp)
