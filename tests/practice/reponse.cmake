portelecteur_add_test(tst_reponse ${CMAKE_CURRENT_LIST_DIR}/tst_reponse.cpp)
