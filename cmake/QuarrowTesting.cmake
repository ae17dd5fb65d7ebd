# GoogleTest from Debian's sources, built with the cross compiler; test programs run through Wine.
set(QUARROW_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources")
set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${QUARROW_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)

set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_SOURCE_DIR}/scripts/wine-run.sh ${CMAKE_BINARY_DIR})

# quarrow_test(NAME sources... LIBS libs...): one test program, one ctest entry.
function(quarrow_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} quarrow_testsupport GTest::gtest_main)
  target_link_options(${name} PRIVATE -mconsole)
  add_test(NAME ${name} COMMAND ${name})
  # Under Wine a program that dies of a stack overflow can end with exit code 0: a test program
  # passes only when GoogleTest itself says so.
  set_tests_properties(${name} PROPERTIES
    PASS_REGULAR_EXPRESSION "\\[  PASSED  \\] [0-9]+ test"
    FAIL_REGULAR_EXPRESSION "\\[  FAILED  \\]")
endfunction()

add_library(quarrow_testsupport STATIC ${CMAKE_SOURCE_DIR}/tests/support/TempFolder.cpp)
target_include_directories(quarrow_testsupport PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(quarrow_testsupport PUBLIC GTest::gtest)
