# Helpers shared by every folder of the suite.

# Strict warnings, as errors, on the suite's own targets only.
function(suite_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Werror)
endfunction()

# suite_add_test(NAME name SOURCES a.cpp ... LIBS lib ... [LABELS l ...])
# One GoogleTest binary; each of its tests is registered with CTest.
function(suite_add_test)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS;LABELS" ${ARGN})
  if(NOT SUITE_BUILD_TESTS)
    return()
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  suite_warnings(${T_NAME})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} testkit GTest::gtest GTest::gtest_main)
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
