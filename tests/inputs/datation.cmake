# The dating of the microphone's blocks, on streams made by the test.
portelecteur_add_test(tst_datationflux ${CMAKE_CURRENT_LIST_DIR}/tst_datationflux.cpp)
