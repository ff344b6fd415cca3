portelecteur_add_test(tst_clavier ${CMAKE_CURRENT_LIST_DIR}/tst_clavier.cpp)
