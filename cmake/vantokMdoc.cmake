# vantokMdoc.cmake - vantok_add_mdoc_fragment(): the OPTIONS list of a
# manual page, written at build time by a small program of the file
# system's own that calls vantok_opt_mdoc, so the page and --help share
# one source. Run with -P, this file is also the step that runs it.
#
#   vantok_add_mdoc_fragment(<name> OUTPUT <file>
#                            {SOURCES <source>... | PROGRAM <target>}
#                            [ARGS <arg>...]
#                            [TEMPLATE <page.in> PAGE <page>])
#
# SOURCES builds the program <name>_mdoc from them, linked with
# vantok::vantok; PROGRAM uses an executable target of your own, such as
# the file system itself with ARGS --mdoc. The program writes the fragment
# to standard output and exits 0. With TEMPLATE, the page is also written:
# the template with its line "@VANTOK_OPTIONS@" replaced by the fragment.
# Relative outputs are in the current binary directory, relative inputs in
# the source directory. The outputs are written again when the program or
# the template changes, and the target <name> is built by default.

if(CMAKE_SCRIPT_MODE_FILE AND DEFINED VANTOK_MDOC_OUTPUT)
    # A failed run leaves no fragment behind, so the next build runs again.
    execute_process(COMMAND ${VANTOK_MDOC_COMMAND}
        OUTPUT_FILE ${VANTOK_MDOC_OUTPUT}.tmp
        RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        file(REMOVE ${VANTOK_MDOC_OUTPUT}.tmp)
        message(FATAL_ERROR "vantok: '${VANTOK_MDOC_COMMAND}' did not write the fragment: ${status}")
    endif()
    file(RENAME ${VANTOK_MDOC_OUTPUT}.tmp ${VANTOK_MDOC_OUTPUT})
    if(VANTOK_MDOC_TEMPLATE)
        file(READ ${VANTOK_MDOC_TEMPLATE} page)
        file(READ ${VANTOK_MDOC_OUTPUT} fragment)
        string(FIND "${page}" "\n@VANTOK_OPTIONS@\n" at)
        if(at EQUAL -1)
            message(FATAL_ERROR "vantok: ${VANTOK_MDOC_TEMPLATE} has no line @VANTOK_OPTIONS@")
        endif()
        string(REPLACE "\n@VANTOK_OPTIONS@\n" "\n${fragment}" page "${page}")
        file(WRITE ${VANTOK_MDOC_PAGE} "${page}")
    endif()
    return()
endif()

function(vantok_add_mdoc_fragment name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "OUTPUT;PROGRAM;TEMPLATE;PAGE" "SOURCES;ARGS")
    if(NOT arg_OUTPUT)
        message(FATAL_ERROR "vantok_add_mdoc_fragment(${name}): OUTPUT is required")
    endif()
    if(arg_SOURCES AND arg_PROGRAM OR NOT arg_SOURCES AND NOT arg_PROGRAM)
        message(FATAL_ERROR "vantok_add_mdoc_fragment(${name}): give SOURCES or PROGRAM")
    endif()
    if(NOT "${arg_TEMPLATE}" STREQUAL "" AND "${arg_PAGE}" STREQUAL "" OR
       "${arg_TEMPLATE}" STREQUAL "" AND NOT "${arg_PAGE}" STREQUAL "")
        message(FATAL_ERROR "vantok_add_mdoc_fragment(${name}): TEMPLATE and PAGE go together")
    endif()
    if(arg_SOURCES)
        set(program ${name}_mdoc)
        add_executable(${program} ${arg_SOURCES})
        target_link_libraries(${program} PRIVATE vantok::vantok)
    else()
        set(program ${arg_PROGRAM})
    endif()
    cmake_path(ABSOLUTE_PATH arg_OUTPUT BASE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
        OUTPUT_VARIABLE output)
    set(page "")
    set(template "")
    if(arg_TEMPLATE)
        cmake_path(ABSOLUTE_PATH arg_TEMPLATE BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
            OUTPUT_VARIABLE template)
        cmake_path(ABSOLUTE_PATH arg_PAGE BASE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
            OUTPUT_VARIABLE page)
    endif()
    add_custom_command(OUTPUT ${output} ${page}
        COMMAND ${CMAKE_COMMAND} "-DVANTOK_MDOC_COMMAND=$<TARGET_FILE:${program}>;${arg_ARGS}"
            -DVANTOK_MDOC_OUTPUT=${output} -DVANTOK_MDOC_TEMPLATE=${template}
            -DVANTOK_MDOC_PAGE=${page} -P ${CMAKE_CURRENT_FUNCTION_LIST_FILE}
        DEPENDS ${program} ${template}
        COMMENT "Writing the manual fragment ${arg_OUTPUT}"
        VERBATIM)
    add_custom_target(${name} ALL DEPENDS ${output} ${page})
endfunction()
