# SPDX-License-Identifier: MIT
# Runs one golden case; see cmake/GoldenRuns.cmake.
cmake_minimum_required(VERSION 3.25)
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
  include("${CMAKE_CURRENT_LIST_DIR}/report_matches.cmake")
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
