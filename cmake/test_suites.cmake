# Run after a GoogleTest driver is linked (see vantrel_test_suites in
# vantrel.cmake): writes CTEST_FILE, one ctest test per suite of
# TEST_EXECUTABLE, named TEST_PREFIX<suite> and running the suite's cases in
# one process.
#   cmake -DTEST_EXECUTABLE=... -DTEST_PREFIX=... -DTEST_LABEL=...
#         -DTEST_TIMEOUT=... [-DTEST_ENVIRONMENT=...] -DCTEST_FILE=... -P test_suites.cmake
execute_process(COMMAND "${TEST_EXECUTABLE}" --gtest_list_tests
                OUTPUT_VARIABLE _out ERROR_VARIABLE _err RESULT_VARIABLE _rc TIMEOUT 60)
if(NOT _rc EQUAL 0)
  file(REMOVE "${CTEST_FILE}")
  message(FATAL_ERROR "${TEST_EXECUTABLE} --gtest_list_tests failed (${_rc}):\n${_out}${_err}")
endif()
# A suite starts a line ("Suite." or "Prefix/Suite/0.  # TypeParam = ...");
# its cases follow, indented.  No name holds a semicolon: the parameters'
# descriptions may, and lose them before the text is split into lines.
string(REPLACE ";" "" _out "${_out}")
string(REPLACE "\n" ";" _lines "${_out}")
set(_text "")
set(_count 0)
foreach(_line IN LISTS _lines)
  if(_line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
    set(_name "${TEST_PREFIX}${CMAKE_MATCH_1}")
    string(APPEND _text "add_test([==[${_name}]==] [==[${TEST_EXECUTABLE}]==] [==[--gtest_filter=${CMAKE_MATCH_1}.*]==])\n"
                        "set_tests_properties([==[${_name}]==] PROPERTIES LABELS [==[${TEST_LABEL}]==] "
                        "TIMEOUT ${TEST_TIMEOUT}")
    if(TEST_ENVIRONMENT)
      string(APPEND _text " ENVIRONMENT [==[${TEST_ENVIRONMENT}]==]")
    endif()
    string(APPEND _text ")\n")
    math(EXPR _count "${_count} + 1")
  endif()
endforeach()
if(_count EQUAL 0)
  file(REMOVE "${CTEST_FILE}")
  message(FATAL_ERROR "${TEST_EXECUTABLE} lists no test suite")
endif()
file(WRITE "${CTEST_FILE}" "${_text}")
