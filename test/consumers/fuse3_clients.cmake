# fuse3_clients.cmake - for a consumer project: the fuse3 client, which
# includes every header as <fuse3/NAME.h>, built from C as fuse3_c and
# from C++ as fuse3_cxx, with nothing but the flags of vantok::vantok.
add_executable(fuse3_c ${CMAKE_CURRENT_LIST_DIR}/fuse3_client.c)
configure_file(${CMAKE_CURRENT_LIST_DIR}/fuse3_client.c fuse3_client.cpp COPYONLY)
add_executable(fuse3_cxx ${CMAKE_CURRENT_BINARY_DIR}/fuse3_client.cpp)
foreach(target fuse3_c fuse3_cxx)
    target_link_libraries(${target} PRIVATE vantok::vantok)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Werror)
endforeach()
