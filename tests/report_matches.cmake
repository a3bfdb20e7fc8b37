# SPDX-License-Identifier: MIT
# report_matches(<actual> <result>): whether <actual>, the standard error of PROGRAM, is the report
# of the golden case CASE (CASE.err). Everything in the expected report is literal, the id of the
# failed check included, but @PROGRAM@, the program's file name (see report_pattern.cmake):
# PROGRAM_NAME where it is set, else PROGRAM's.
# golden_run.cmake includes it.
#
# Run as a script it checks a file, a standard error written elsewhere (the page's download in
# tests/web/browser-test.js):
#
#   cmake -DREPORT=<file> -DCASE=<tests/golden/...> -DPROGRAM=<program file> -P report_matches.cmake
cmake_minimum_required(VERSION 3.25)
include("${CMAKE_CURRENT_LIST_DIR}/report_pattern.cmake")

function(report_matches actual result)
  file(READ "${CASE}.err" pattern)
  report_regex_escape(pattern "${pattern}")
  if(DEFINED PROGRAM_NAME)
    set(program_name "${PROGRAM_NAME}")
  else()
    get_filename_component(program_name "${PROGRAM}" NAME)
  endif()
  report_regex_escape(program_name "${program_name}")
  string(REPLACE "@PROGRAM@" "${program_name}" pattern "${pattern}")
  if(actual MATCHES "^${pattern}$")
    set(${result} TRUE PARENT_SCOPE)
  else()
    set(${result} FALSE PARENT_SCOPE)
  endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  file(READ "${REPORT}" actual)
  report_matches("${actual}" matches)
  if(NOT matches)
    message(FATAL_ERROR "standard error differs from ${CASE}.err:\n${actual}\n")
  endif()
endif()
