# The draw of pitches weighted by the journal, for the notes that the learner still misreads.
target_sources(portelecteur_core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/ponderation.h ${CMAKE_CURRENT_LIST_DIR}/ponderation.cpp)
