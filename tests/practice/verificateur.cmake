portelecteur_add_test(tst_verificateur ${CMAKE_CURRENT_LIST_DIR}/tst_verificateur.cpp)
