# Answers from the computer's keyboard: which key names which note, on both layouts.
target_sources(portelecteur_core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/clavier.h ${CMAKE_CURRENT_LIST_DIR}/clavier.cpp)
