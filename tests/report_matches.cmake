# SPDX-License-Identifier: MIT
# report_matches(<actual> <result>): whether <actual>, the standard error of PROGRAM, is the report
# of the golden case CASE (CASE.err). Everything in the expected report is literal but the two
# placeholders: the same reading as report_matches in test_support.h, which every C++ test uses;
# this is its only other copy. golden_run.cmake includes it.
#
# Run as a script it checks a file, a standard error written elsewhere (the page's download in
# tests/web/browser-test.js):
#
#   cmake -DREPORT=<file> -DCASE=<tests/golden/...> -DPROGRAM=<program file> -P report_matches.cmake
cmake_minimum_required(VERSION 3.25)

function(report_matches actual result)
  file(READ "${CASE}.err" pattern)
  string(REGEX REPLACE "([][.*+?^$()|\\\\])" "\\\\\\1" pattern "${pattern}")
  get_filename_component(program_name "${PROGRAM}" NAME)
  string(REGEX REPLACE "([][.*+?^$()|\\\\])" "\\\\\\1" program_name "${program_name}")
  string(REPLACE "@PROGRAM@" "${program_name}" pattern "${pattern}")
  string(REPLACE "@ADDRESS@" "[0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F]"
    pattern "${pattern}")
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
