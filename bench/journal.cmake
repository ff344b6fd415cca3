# The practice journal and the progress window; run by bench/lancer-journal.sh.
portelecteur_add_bench(bench_journal ${CMAKE_CURRENT_LIST_DIR}/bench_journal.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../tests/journal/apprenti.h
    ${CMAKE_CURRENT_LIST_DIR}/../tests/journal/outils.h)
