target_sources(portelecteur_core PRIVATE ${CMAKE_CURRENT_LIST_DIR}
               / ponderation.h ${CMAKE_CURRENT_LIST_DIR} / ponderation.cpp)
