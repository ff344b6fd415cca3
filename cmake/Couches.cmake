# The program is built as one static library per folder, from the ground up:
#
#   commun, settings       the clock types, module loading; the settings' values and storage
#   sound, engine          the metronome's sound; composition, geometry and drawing
#   practice               answers, checking, scoring
#   inputs, journal        the inputs of answers; the practice journal
#   ui                     every dialog and widget
#   app                    the main window and what runs an exercise
#
# A library sees only its own folder and the folders of the libraries it links: its include
# path is a folder of links made here, one per folder it may use. An include against that
# order names a file the compiler cannot find, and the build fails.

set(PORTELECTEUR_RACINE ${CMAKE_CURRENT_LIST_DIR}/..)
cmake_path(NORMAL_PATH PORTELECTEUR_RACINE)

# portelecteur_couche(<folder> [DESSOUS <folders below>...]): the static library
# portelecteur_<folder>, linked to the libraries of the folders below it.
function(portelecteur_couche dossier)
    cmake_parse_arguments(PARSE_ARGV 1 C "" "" "DESSOUS")
    set(vue ${CMAKE_BINARY_DIR}/couches/${dossier})
    file(MAKE_DIRECTORY ${vue})
    if(NOT EXISTS ${vue}/${dossier})
        file(CREATE_LINK ${PORTELECTEUR_RACINE}/${dossier} ${vue}/${dossier} SYMBOLIC)
    endif()
    qt_add_library(portelecteur_${dossier} STATIC)
    target_include_directories(portelecteur_${dossier} PUBLIC ${vue})
    foreach(dessous ${C_DESSOUS})
        target_link_libraries(portelecteur_${dossier} PUBLIC portelecteur_${dessous})
    endforeach()
endfunction()
