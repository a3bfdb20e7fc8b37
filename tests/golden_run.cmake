# SPDX-License-Identifier: MIT
# Runs one golden case; see cmake/GoldenRuns.cmake.
#
# With -DREPORT=<file> it only checks that file, a standard error written elsewhere (the page's
# download in tests/web/browser-test.js), against <case>.err for the program named by PROGRAM.
cmake_minimum_required(VERSION 3.25)

# Whether actual_err, standard error of PROGRAM, matches the report of CASE.err. Everything in the
# expected report is literal but the two placeholders: the same reading as report_matches in
# test_support.h, which every C++ test uses; this is its only other copy.
function(report_matches actual_err result)
  file(READ "${CASE}.err" pattern)
  string(REGEX REPLACE "([][.*+?^$()|\\\\])" "\\\\\\1" pattern "${pattern}")
  get_filename_component(program_name "${PROGRAM}" NAME)
  string(REGEX REPLACE "([][.*+?^$()|\\\\])" "\\\\\\1" program_name "${program_name}")
  string(REPLACE "@PROGRAM@" "${program_name}" pattern "${pattern}")
  string(REPLACE "@ADDRESS@" "[0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F]"
    pattern "${pattern}")
  if(actual_err MATCHES "^${pattern}$")
    set(${result} TRUE PARENT_SCOPE)
  else()
    set(${result} FALSE PARENT_SCOPE)
  endif()
endfunction()

if(DEFINED REPORT)
  file(READ "${REPORT}" actual_err)
  report_matches("${actual_err}" matches)
  if(NOT matches)
    message(FATAL_ERROR "standard error differs from ${CASE}.err:\n${actual_err}\n")
  endif()
  return()
endif()

get_filename_component(work_dir "${WORK}" DIRECTORY)
file(MAKE_DIRECTORY "${work_dir}")
execute_process(
  COMMAND ${EMULATOR} "${PROGRAM}"
  INPUT_FILE "${CASE}.in"
  OUTPUT_FILE "${WORK}.out"
  ERROR_FILE "${WORK}.err"
  RESULT_VARIABLE exit_code)

set(failures "")

file(READ "${CASE}.out" expected_out HEX)
file(READ "${WORK}.out" actual_out HEX)
if(NOT actual_out STREQUAL expected_out)
  string(APPEND failures "standard output differs: compare ${CASE}.out with ${WORK}.out\n"
    "  expected: ${expected_out}\n  actual:   ${actual_out}\n")
endif()

file(READ "${WORK}.err" actual_err)
if(EXISTS "${CASE}.err")
  set(expected_code 1)
  report_matches("${actual_err}" matches)
  if(NOT matches)
    string(APPEND failures "standard error differs from ${CASE}.err:\n${actual_err}\n")
  endif()
else()
  set(expected_code 0)
  if(NOT actual_err STREQUAL "")
    string(APPEND failures "standard error should be empty:\n${actual_err}\n")
  endif()
endif()

if(NOT exit_code STREQUAL expected_code)
  string(APPEND failures "exit code ${exit_code}, expected ${expected_code}\n")
endif()

if(failures)
  message(FATAL_ERROR "${failures}")
endif()
