# Install rules: the library, its headers under include/vantok (and their
# forwarding headers under include/vantok/fuse3), a CMake package with the
# target vantok::vantok, vantok.pc and the manual pages. The example is a
# demonstration, built in the tree, never installed.
include(CMakePackageConfigHelpers)

set(VANTOK_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/vantok)

install(TARGETS vantok EXPORT vantokTargets
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
    PUBLIC_HEADER DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/vantok)
install(FILES ${VANTOK_FUSE3_HEADERS} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/vantok/fuse3)
install(EXPORT vantokTargets NAMESPACE vantok:: DESTINATION ${VANTOK_CMAKE_DIR})

configure_package_config_file(cmake/vantokConfig.cmake.in
    ${PROJECT_BINARY_DIR}/vantokConfig.cmake
    INSTALL_DESTINATION ${VANTOK_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/vantokConfigVersion.cmake
    COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/vantokConfig.cmake ${PROJECT_BINARY_DIR}/vantokConfigVersion.cmake
    cmake/vantokMdoc.cmake cmake/vantokCompletion.cmake DESTINATION ${VANTOK_CMAKE_DIR})

# pkg-config paths. The prefix is found from where the .pc file lies, so
# that a tree installed with --prefix or staged under DESTDIR works where
# it is; relative install dirs hang off it. An absolute libdir (a
# distribution's /usr/lib64, say) cannot say where the prefix is, so the
# prefix and absolute dirs are then written as they are.
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
    set(VANTOK_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
else()
    file(RELATIVE_PATH pc_to_prefix "/prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/prefix")
    string(REGEX REPLACE "/$" "" pc_to_prefix "${pc_to_prefix}")
    set(VANTOK_PC_PREFIX "\${pcfiledir}/${pc_to_prefix}")
endif()
foreach(kind LIBDIR INCLUDEDIR)
    if(IS_ABSOLUTE "${CMAKE_INSTALL_${kind}}")
        set(VANTOK_PC_${kind} "${CMAKE_INSTALL_${kind}}")
    else()
        set(VANTOK_PC_${kind} "\${prefix}/${CMAKE_INSTALL_${kind}}")
    endif()
endforeach()
if(vantok_shared)
    set(VANTOK_PC_CFLAGS "")
else()
    set(VANTOK_PC_CFLAGS " -DVANTOK_STATIC")
endif()
# A static client, which may be linked by a C driver, needs the C++
# runtime that the C one does not bring. Where only the static library is
# built, every client links it so, and plain --libs says so; beside a
# shared one, only --static asks for it.
set(vantok_pc_runtime "")
foreach(flag ${vantok_cxx_runtime})
    string(APPEND vantok_pc_runtime " ${flag}")
endforeach()
if(vantok_shared)
    set(VANTOK_PC_LIBS "")
    set(VANTOK_PC_LIBS_PRIVATE "${vantok_pc_runtime}")
else()
    set(VANTOK_PC_LIBS "${vantok_pc_runtime}")
    set(VANTOK_PC_LIBS_PRIVATE "")
endif()
configure_file(cmake/vantok.pc.in ${PROJECT_BINARY_DIR}/vantok.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/vantok.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

install(DIRECTORY man/man3 man/man7 DESTINATION ${CMAKE_INSTALL_MANDIR})
