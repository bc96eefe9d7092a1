# vantokMdoc.cmake - vantok_add_mdoc_fragment(): the OPTIONS list of a
# manual page, written at build time by a small program of the file
# system's own that calls vantok_opt_mdoc, so the page and --help share
# one source. Run with -P, this file is also the step that runs it.
#
#   vantok_add_mdoc_fragment(<name> OUTPUT <file>
#                            {SOURCES <source>... | PROGRAM <target>}
#                            [ARGS <arg>...])
#
# SOURCES builds the program <name>_mdoc from them, linked with
# vantok::vantok; PROGRAM uses an executable target of your own, such as
# the file system itself with ARGS --mdoc. The program writes the fragment
# to standard output and exits 0. OUTPUT (relative to the current binary
# directory) is rewritten when the program changes, and the target <name>
# is built by default.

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
    return()
endif()

function(vantok_add_mdoc_fragment name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "OUTPUT;PROGRAM" "SOURCES;ARGS")
    if(NOT arg_OUTPUT)
        message(FATAL_ERROR "vantok_add_mdoc_fragment(${name}): OUTPUT is required")
    endif()
    if(arg_SOURCES AND arg_PROGRAM OR NOT arg_SOURCES AND NOT arg_PROGRAM)
        message(FATAL_ERROR "vantok_add_mdoc_fragment(${name}): give SOURCES or PROGRAM")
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
    add_custom_command(OUTPUT ${output}
        COMMAND ${CMAKE_COMMAND} "-DVANTOK_MDOC_COMMAND=$<TARGET_FILE:${program}>;${arg_ARGS}"
            -DVANTOK_MDOC_OUTPUT=${output} -P ${CMAKE_CURRENT_FUNCTION_LIST_FILE}
        DEPENDS ${program}
        COMMENT "Writing the manual fragment ${arg_OUTPUT}"
        VERBATIM)
    add_custom_target(${name} ALL DEPENDS ${output})
endfunction()
