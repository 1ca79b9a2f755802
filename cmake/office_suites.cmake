# Run after an office test program is built (cmake -P): lists its tests and writes the names of
# its suites, one CTest test each, into OUTPUT as the list loomfold_office_suites.
#   -D PROGRAM=<test program> -D OUTPUT=<file>
execute_process(
  COMMAND "${PROGRAM}" --gtest_list_tests
  OUTPUT_VARIABLE _listing
  ERROR_VARIABLE _errors
  RESULT_VARIABLE _result
  TIMEOUT 60)
if(NOT _result EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --gtest_list_tests failed (${_result}):\n${_listing}${_errors}")
endif()
# A suite's line starts in the first column and ends its name with a dot (a parameterised suite
# reads Prefix/Suite, a typed one Suite/0); its tests follow, indented. The listing's other text
# may hold characters a CMake list reads, so they go before the lines are split.
string(REGEX REPLACE "[][;]" " " _listing "${_listing}")
string(REPLACE "\n" ";" _lines "${_listing}")
set(_suites "")
foreach(_line IN LISTS _lines)
  if(_line MATCHES "^([A-Za-z_][A-Za-z0-9_/]*)\\.( .*)?$")
    list(APPEND _suites "${CMAKE_MATCH_1}")
  endif()
endforeach()
if(NOT _suites)
  message(FATAL_ERROR "${PROGRAM} lists no test:\n${_listing}")
endif()
file(WRITE "${OUTPUT}" "set(loomfold_office_suites \"${_suites}\")\n")
