portelecteur_add_test(tst_seance ${CMAKE_CURRENT_LIST_DIR}/tst_seance.cpp)
target_include_directories(tst_seance PRIVATE ${CMAKE_CURRENT_LIST_DIR}/..)
