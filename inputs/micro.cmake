# The microphone input: capture, note detection, the input itself and its settings' widgets.
target_sources(portelecteur_core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/detecteurnotes.h ${CMAKE_CURRENT_LIST_DIR}/detecteurnotes.cpp)
target_link_libraries(portelecteur_core PUBLIC PkgConfig::AUBIO)
target_sources(portelecteur_core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/capture.h ${CMAKE_CURRENT_LIST_DIR}/capture.cpp
    ${CMAKE_CURRENT_LIST_DIR}/micro.h ${CMAKE_CURRENT_LIST_DIR}/micro.cpp
    ${CMAKE_CURRENT_LIST_DIR}/microtesteur.h ${CMAKE_CURRENT_LIST_DIR}/microtesteur.cpp
    ${CMAKE_CURRENT_LIST_DIR}/microreglages.h ${CMAKE_CURRENT_LIST_DIR}/microreglages.cpp)
target_link_libraries(portelecteur_core PUBLIC Qt6::Multimedia)
