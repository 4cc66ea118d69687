# auto_test(<dir> <name> LIBS ...)
# Builds <name>.cpp of the current test folder into test_<dir>_<name>, links the given
# libraries and registers it with ctest. Window tests run on the offscreen platform with
# a known font set-up, so they never need a display and never draw text as boxes.
# Seconds a test may take; the sanitizer builds give more.
set(ORVANTA_TEST_TIMEOUT 120 CACHE STRING "Seconds a test may run before ctest stops it")

function(auto_test dir name)
  cmake_parse_arguments(AT "" "" "LIBS;SOURCES" ${ARGN})
  set(target test_${dir}_${name})
  add_executable(${target} ${name}.cpp ${AT_SOURCES})
  target_link_libraries(${target} PRIVATE ${AT_LIBS} Qt6::Test)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
  add_test(NAME ${dir}/${name} COMMAND ${target})
  # QtTest's own watchdog (300 s a test function) would end a sanitized run before ctest's bound.
  math(EXPR function_ms "${ORVANTA_TEST_TIMEOUT} * 1000")
  set_tests_properties(${dir}/${name} PROPERTIES
    ENVIRONMENT "QTEST_FUNCTION_TIMEOUT=${function_ms};QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8;LANG=C.UTF-8;HOME=${CMAKE_BINARY_DIR}/test-home;XDG_RUNTIME_DIR=${CMAKE_BINARY_DIR}/test-runtime"
    TIMEOUT ${ORVANTA_TEST_TIMEOUT})
endfunction()

# The runtime folder is private, as Qt requires. Tests that run a tool as a second user give
# it a home and runtime folder of its own (tests/support/ToolProcess.h, OtherUserHome).
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/test-home ${CMAKE_BINARY_DIR}/test-runtime)
file(CHMOD ${CMAKE_BINARY_DIR}/test-runtime PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
