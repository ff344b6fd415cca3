portelecteur_add_test(tst_ponderation ${CMAKE_CURRENT_LIST_DIR}/tst_ponderation.cpp)
target_include_directories(tst_ponderation PRIVATE ${CMAKE_CURRENT_LIST_DIR}/..)
