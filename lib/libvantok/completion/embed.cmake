# embed.cmake - writes the completion scripts beside it, vantok.bash,
# vantok.zsh and vantok.fish, into OUTPUT as the C++ raw string literals
# bash_script, zsh_script and fish_script, byte for byte:
#     cmake -DOUTPUT=FILE -P embed.cmake

if(NOT DEFINED OUTPUT)
    message(FATAL_ERROR "usage: cmake -DOUTPUT=FILE -P embed.cmake")
endif()

set(text "// Written by lib/libvantok/completion/embed.cmake from the scripts beside\n")
string(APPEND text "// it: edit those, not this. Nothing here is exported.\n")
string(APPEND text "#pragma once\n\nnamespace vantok_impl {\n")
foreach(shell bash zsh fish)
    set(file ${CMAKE_CURRENT_LIST_DIR}/vantok.${shell})
    file(READ ${file} script)
    # A raw literal needs no escaping; it ends at the first ')SHELL"', and
    # a carriage return in it would be read as a plain newline.
    string(FIND "${script}" ")SHELL\"" end)
    if(NOT end EQUAL -1)
        message(FATAL_ERROR "${file} holds ')SHELL\"', which would end its string early")
    endif()
    if(script MATCHES "\r")
        message(FATAL_ERROR "${file} holds a carriage return: its lines end in \\n alone")
    endif()
    string(APPEND text "\n// completion/vantok.${shell}\n"
        "inline constexpr char ${shell}_script[] = R\"SHELL(${script})SHELL\";\n")
endforeach()
string(APPEND text "\n} // namespace vantok_impl\n")
file(WRITE ${OUTPUT} "${text}")
