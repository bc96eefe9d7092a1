# completion_cmake_name.cmake - run with cmake -DPROG=NAME -P: the CMake
# function refuses a program name as the library does, before it makes
# any target, so script mode reaches the check.
include(${CMAKE_CURRENT_LIST_DIR}/../cmake/vantokCompletion.cmake)
vantok_add_completion(refused_scripts PROG "${PROG}" SOURCES none.c NO_INSTALL)
