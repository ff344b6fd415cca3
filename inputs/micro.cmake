# The microphone input: capture, note detection, the input itself and its settings' widgets.
target_sources(portelecteur_core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/detecteurnotes.h ${CMAKE_CURRENT_LIST_DIR}/detecteurnotes.cpp)
target_link_libraries(portelecteur_core PUBLIC PkgConfig::AUBIO)
