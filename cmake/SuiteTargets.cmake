# Helpers shared by every folder of the suite.

# Strict warnings, as errors, on the suite's own targets only.
function(suite_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Werror)
endfunction()

# suite_add_library(NAME name SOURCES a.cpp ... [INCLUDE dir]
#                   [PUBLIC lib ...] [PRIVATE lib ...])
# A static library of the suite with its headers in INCLUDE (a folder
# relative to the current one, include/ unless given), which everything
# linking it sees.
function(suite_add_library)
  cmake_parse_arguments(L "" "NAME;INCLUDE" "SOURCES;PUBLIC;PRIVATE" ${ARGN})
  if(NOT L_INCLUDE)
    set(L_INCLUDE include)
  endif()
  add_library(${L_NAME} ${L_SOURCES})
  target_include_directories(${L_NAME} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/${L_INCLUDE})
  target_link_libraries(${L_NAME} PUBLIC ${L_PUBLIC} PRIVATE ${L_PRIVATE})
  suite_warnings(${L_NAME})
endfunction()

# suite_add_program(NAME program DRIVER library SOURCES a.cpp ...
#                   [INCLUDE dir] [PUBLIC lib ...] [PRIVATE lib ...]
#                   [MAIN main.cpp] [LINKS lib ...] [DEPENDS target ...])
# One program of the suite: its driver library (everything but main, so
# that the tests link it; made as suite_add_library makes one, from SOURCES,
# INCLUDE, PUBLIC and PRIVATE) and the executable in bin/, built from MAIN
# (src/main.cpp unless given) and linked with the driver and LINKS. DEPENDS
# names what must be built before the program runs from bin/, such as a data
# file copied there. The program is installed (SuiteInstall.cmake reads the
# list of programs) and gets a manual page from docs/.
function(suite_add_program)
  cmake_parse_arguments(P "" "NAME;DRIVER;INCLUDE;MAIN" "SOURCES;PUBLIC;PRIVATE;LINKS;DEPENDS" ${ARGN})
  if(NOT P_MAIN)
    set(P_MAIN src/main.cpp)
  endif()
  suite_add_library(NAME ${P_DRIVER} INCLUDE "${P_INCLUDE}" SOURCES ${P_SOURCES}
    PUBLIC ${P_PUBLIC} PRIVATE ${P_PRIVATE})
  add_executable(${P_NAME} ${P_MAIN})
  target_link_libraries(${P_NAME} PRIVATE ${P_DRIVER} ${P_LINKS})
  if(P_DEPENDS)
    add_dependencies(${P_NAME} ${P_DEPENDS})
  endif()
  suite_warnings(${P_NAME})
  set_property(GLOBAL APPEND PROPERTY SUITE_PROGRAMS ${P_NAME})
endfunction()

# suite_add_test(NAME name SOURCES a.cpp ... LIBS lib ... [LABELS l ...]
#                [DEPENDS target ...])
# One GoogleTest binary; each of its tests is registered with CTest.
# DEPENDS names what the tests run or read from bin/ (the real programs, a
# data file copied there), built before the test binary. A test that opens
# real windows carries the label xwindow: it runs alone, under the test
# command's Xvfb.
function(suite_add_test)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS;LABELS;DEPENDS" ${ARGN})
  if(NOT SUITE_BUILD_TESTS)
    return()
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  suite_warnings(${T_NAME})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} testkit GTest::gtest GTest::gtest_main)
  if(T_DEPENDS)
    add_dependencies(${T_NAME} ${T_DEPENDS})
  endif()
  include(GoogleTest)
  set(properties TIMEOUT 300)
  if(T_LABELS)
    list(APPEND properties LABELS ${T_LABELS})
  endif()
  gtest_discover_tests(${T_NAME}
    WORKING_DIRECTORY ${SUITE_BIN_DIR}
    DISCOVERY_TIMEOUT 60
    PROPERTIES ${properties})
endfunction()

# suite_add_benchmark(NAME name SOURCES a.cpp ... LIBS lib ...)
function(suite_add_benchmark)
  cmake_parse_arguments(B "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${B_NAME} ${B_SOURCES})
  suite_warnings(${B_NAME})
  target_link_libraries(${B_NAME} PRIVATE ${B_LIBS} bench_support testkit_helpers benchmark::benchmark)
endfunction()

# suite_add_test_reference(NAME name SOURCES tests/reference/a.cpp ... LIBS lib ...)
# A straightforward reference that tests (and benchmarks) compare a fast
# path with, kept beside the code it checks in FOLDER/tests/reference/ and
# never linked into a program. Built only with the tests or the benchmarks;
# its headers are included as "reference/NAME.hpp".
function(suite_add_test_reference)
  cmake_parse_arguments(R "" "NAME" "SOURCES;LIBS" ${ARGN})
  if(NOT SUITE_BUILD_TESTS AND NOT SUITE_BUILD_BENCHMARKS)
    return()
  endif()
  add_library(${R_NAME} STATIC ${R_SOURCES})
  target_include_directories(${R_NAME} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/tests)
  target_link_libraries(${R_NAME} PUBLIC ${R_LIBS})
  suite_warnings(${R_NAME})
endfunction()
