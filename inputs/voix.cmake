# Names spoken aloud: the recogniser, the learner's takes, the live input and "Ma voix…".
target_sources(portelecteur_core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/voixanalyse.h ${CMAKE_CURRENT_LIST_DIR}/voixanalyse.cpp
    ${CMAKE_CURRENT_LIST_DIR}/voixgabarits.h ${CMAKE_CURRENT_LIST_DIR}/voixgabarits.cpp
    ${CMAKE_CURRENT_LIST_DIR}/voixreconnaisseur.h ${CMAKE_CURRENT_LIST_DIR}/voixreconnaisseur.cpp
    ${CMAKE_CURRENT_LIST_DIR}/voixentree.h ${CMAKE_CURRENT_LIST_DIR}/voixentree.cpp
    ${CMAKE_CURRENT_LIST_DIR}/enrolementmodele.h ${CMAKE_CURRENT_LIST_DIR}/enrolementmodele.cpp
    ${CMAKE_CURRENT_LIST_DIR}/enrolement.h ${CMAKE_CURRENT_LIST_DIR}/enrolement.cpp
    ${CMAKE_CURRENT_LIST_DIR}/enrolement.ui)
target_link_libraries(portelecteur_core PUBLIC
    Qt6::Multimedia PkgConfig::AUBIO PkgConfig::SNDFILE PkgConfig::SAMPLERATE)
