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
