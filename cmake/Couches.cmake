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

# Parts of the program that need large libraries (hearing sound, MIDI, the audio output, charts)
# are modules, loaded the first time they are used (commun/modules.h): a learner who never uses
# them never loads those libraries.
#
# portelecteur_partie(<target> <folder>): such a part of a folder, as an object library that sees
# what its folder sees. The program leaves it out; its module, the tests and the benchmarks take
# its code.
function(portelecteur_partie cible dossier)
    qt_add_library(${cible} OBJECT)
    set_target_properties(${cible} PROPERTIES POSITION_INDEPENDENT_CODE ON)
    target_link_libraries(${cible} PUBLIC portelecteur_${dossier})
    set_property(GLOBAL APPEND PROPERTY PORTELECTEUR_PARTIES ${cible})
endfunction()

# portelecteur_module(<name> PARTIES <parts>... BIBLIOTHEQUES <libraries>...): the shared library
# libportelecteur-<name>.so, made of its parts' code and linked to the large libraries they need.
# The rest of the program's code it finds in the program that loads it, which exports it.
function(portelecteur_module nom)
    cmake_parse_arguments(PARSE_ARGV 1 M "" "" "PARTIES;BIBLIOTHEQUES")
    if(PORTELECTEUR_SANS_MODULES)
        return()
    endif()
    set(cible portelecteur-${nom})
    add_library(${cible} SHARED)
    foreach(partie ${M_PARTIES})
        target_sources(${cible} PRIVATE $<TARGET_OBJECTS:${partie}>)
    endforeach()
    target_link_libraries(${cible} PRIVATE Qt6::Core Qt6::Gui Qt6::Widgets ${M_BIBLIOTHEQUES})
    set_target_properties(${cible} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/modules)
    install(TARGETS ${cible} LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/portelecteur)
    set_property(GLOBAL APPEND PROPERTY PORTELECTEUR_MODULES ${cible})
endfunction()

# portelecteur_lier_tout(<executable>): the whole program in one piece, the modules' code linked
# in: for tests, benchmarks and tools, which never load a module's file. The program looks its
# modules' entry points up among its own symbols first, so it exports them.
function(portelecteur_lier_tout cible)
    get_property(parties GLOBAL PROPERTY PORTELECTEUR_PARTIES)
    target_link_libraries(${cible} PRIVATE portelecteur_app ${parties})
    set_target_properties(${cible} PROPERTIES ENABLE_EXPORTS ON)
endfunction()

# portelecteur_lier_comme_le_programme(<executable>): linked as the program is shipped, without
# the modules' code, which it loads from their files (in modules/ beside it) when first used.
# The modules find the rest of the program's code in it: it exports its symbols, and takes
# every object of its libraries, those that only a module uses included.
function(portelecteur_lier_comme_le_programme cible)
    target_link_libraries(${cible} PRIVATE
        -Wl,--whole-archive
        portelecteur_app portelecteur_ui portelecteur_journal portelecteur_inputs
        portelecteur_practice portelecteur_engine portelecteur_sound portelecteur_settings
        portelecteur_commun
        -Wl,--no-whole-archive
        portelecteur_app)
    set_target_properties(${cible} PROPERTIES
        RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}
        ENABLE_EXPORTS ON)
    get_property(modules GLOBAL PROPERTY PORTELECTEUR_MODULES)
    if(modules)
        add_dependencies(${cible} ${modules})
    endif()
endfunction()
