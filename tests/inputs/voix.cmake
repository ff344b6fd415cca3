portelecteur_add_test(tst_voix ${CMAKE_CURRENT_LIST_DIR}/tst_voix.cpp
    ${CMAKE_CURRENT_LIST_DIR}/voixsynthese.h)
target_compile_definitions(tst_voix PRIVATE
    PORTELECTEUR_SOURCES="${CMAKE_SOURCE_DIR}")
portelecteur_add_test(tst_enrolement ${CMAKE_CURRENT_LIST_DIR}/tst_enrolement.cpp
    ${CMAKE_CURRENT_LIST_DIR}/voixsynthese.h)
# On a sound server of its own: a process apart, since Qt connects to one server per process.
portelecteur_add_test(tst_voixserveur ${CMAKE_CURRENT_LIST_DIR}/tst_voixserveur.cpp
    ${CMAKE_CURRENT_LIST_DIR}/voixsynthese.h)
set_tests_properties(tst_voixserveur PROPERTIES RESOURCE_LOCK serveur_son)
portelecteur_add_test(tst_voixalterations ${CMAKE_CURRENT_LIST_DIR}/tst_voixalterations.cpp
    ${CMAKE_CURRENT_LIST_DIR}/voixsynthese.h)
