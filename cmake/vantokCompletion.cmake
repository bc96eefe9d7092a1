# vantokCompletion.cmake - vantok_add_completion(): a program's completion
# scripts for bash, zsh and fish, written at build time by a small
# program of the file system's own that calls vantok_opt_completion, so
# the scripts and --help share one source. Run with -P, this file is also
# the step that runs it.
#
#   vantok_add_completion(<target> PROG <name>
#                         {SOURCES <source>... | PROGRAM <exe>}
#                         [ARGS <arg>...] [NO_INSTALL])
#
# SOURCES builds the program <target>_complete from them, linked with
# vantok::vantok; PROGRAM uses an executable target of your own, such as
# the file system itself with ARGS --completion. The program is run three
# times, with ARGS and then bash, zsh or fish, writes that shell's script
# for <name> to standard output and exits 0. The scripts are <name>,
# _<name> and <name>.fish in the directory completion/ of the current
# binary directory, written again when the program changes; the target
# <target> is built by default. Unless NO_INSTALL is given, they are
# installed under the prefix, into share/bash-completion/completions,
# share/zsh/site-functions and share/fish/vendor_completions.d (share
# being CMAKE_INSTALL_DATADIR when it is set).

if(CMAKE_SCRIPT_MODE_FILE AND DEFINED VANTOK_COMPLETION_DIR)
    # A failed run leaves no script behind, so the next build runs again.
    foreach(shell bash zsh fish)
        if(shell STREQUAL "bash")
            set(file ${VANTOK_COMPLETION_DIR}/${VANTOK_COMPLETION_PROG})
        elseif(shell STREQUAL "zsh")
            set(file ${VANTOK_COMPLETION_DIR}/_${VANTOK_COMPLETION_PROG})
        else()
            set(file ${VANTOK_COMPLETION_DIR}/${VANTOK_COMPLETION_PROG}.fish)
        endif()
        execute_process(COMMAND ${VANTOK_COMPLETION_COMMAND} ${shell}
            OUTPUT_FILE ${file}.tmp
            RESULT_VARIABLE status)
        if(NOT status EQUAL 0)
            file(REMOVE ${file}.tmp)
            message(FATAL_ERROR
                "vantok: '${VANTOK_COMPLETION_COMMAND};${shell}' did not write the script: ${status}")
        endif()
        # zsh's script names its program on its first line: one written for
        # another name would be installed where it completes nothing.
        if(shell STREQUAL "zsh")
            file(STRINGS ${file}.tmp first LIMIT_COUNT 1)
            if(NOT first STREQUAL "#compdef ${VANTOK_COMPLETION_PROG}")
                file(REMOVE ${file}.tmp)
                message(FATAL_ERROR "vantok: '${VANTOK_COMPLETION_COMMAND};${shell}' wrote a "
                    "script that starts '${first}', not one for ${VANTOK_COMPLETION_PROG}")
            endif()
        endif()
        file(RENAME ${file}.tmp ${file})
    endforeach()
    return()
endif()

function(vantok_add_completion target)
    cmake_parse_arguments(PARSE_ARGV 1 arg "NO_INSTALL" "PROG;PROGRAM" "SOURCES;ARGS")
    # The library's own rule and message: a name that starts like an
    # option would be read by the shell as one.
    if(NOT arg_PROG MATCHES "^[A-Za-z0-9_][A-Za-z0-9_.+-]*$")
        string(REPLACE "\\" "\\\\" shown "${arg_PROG}")
        string(REPLACE "\n" "\\n" shown "${shown}")
        string(REPLACE "\t" "\\t" shown "${shown}")
        string(REPLACE "\r" "\\x0d" shown "${shown}")
        message(FATAL_ERROR "fuse: cannot write completion for '${shown}': not a program name")
    endif()
    if(arg_SOURCES AND arg_PROGRAM OR NOT arg_SOURCES AND NOT arg_PROGRAM)
        message(FATAL_ERROR "vantok_add_completion(${target}): give SOURCES or PROGRAM")
    endif()
    if(arg_SOURCES)
        set(program ${target}_complete)
        add_executable(${program} ${arg_SOURCES})
        target_link_libraries(${program} PRIVATE vantok::vantok)
    else()
        set(program ${arg_PROGRAM})
    endif()
    set(dir ${CMAKE_CURRENT_BINARY_DIR}/completion)
    set(scripts ${dir}/${arg_PROG} ${dir}/_${arg_PROG} ${dir}/${arg_PROG}.fish)
    add_custom_command(OUTPUT ${scripts}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
        COMMAND ${CMAKE_COMMAND} "-DVANTOK_COMPLETION_COMMAND=$<TARGET_FILE:${program}>;${arg_ARGS}"
            -DVANTOK_COMPLETION_DIR=${dir} -DVANTOK_COMPLETION_PROG=${arg_PROG}
            -P ${CMAKE_CURRENT_FUNCTION_LIST_FILE}
        DEPENDS ${program}
        COMMENT "Writing the completion scripts of ${arg_PROG}"
        VERBATIM)
    add_custom_target(${target} ALL DEPENDS ${scripts})
    if(NOT arg_NO_INSTALL)
        if(CMAKE_INSTALL_DATADIR)
            set(share ${CMAKE_INSTALL_DATADIR})
        else()
            set(share share)
        endif()
        install(FILES ${dir}/${arg_PROG} DESTINATION ${share}/bash-completion/completions)
        install(FILES ${dir}/_${arg_PROG} DESTINATION ${share}/zsh/site-functions)
        install(FILES ${dir}/${arg_PROG}.fish DESTINATION ${share}/fish/vendor_completions.d)
    endif()
endfunction()
