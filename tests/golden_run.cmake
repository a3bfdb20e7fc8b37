# SPDX-License-Identifier: MIT
# Runs one golden case; see cmake/GoldenRuns.cmake.
#
#   cmake -DPROGRAM=<program> [-DEMULATOR=<list>] -DCASE=<tests/golden/...> -DWORK=<file prefix>
#         [-DTIME_LIMIT=<seconds>] [-DPROGRAM_NAME=<file name>] -P golden_run.cmake
#
# PROGRAM_NAME is the file name the program's failure report gives, where it is not PROGRAM's:
# a program run from the page's script (tests/web/run-program.js --program=<name>) gives <name>.js.
#
# A program still running after TIME_LIMIT seconds (60 by default; a run takes milliseconds, a
# first start under Wine or qemu seconds) is stopped and the case fails: it has met a loop, which
# must not hang whatever runs the case, CTest or a script. A loop that writes fills a file at a
# hundred megabytes a second, so on a POSIX host the output files are also limited to 64 MiB
# (the golden outputs are under a kilobyte): the program's next write fails, and so does the case.
cmake_minimum_required(VERSION 3.25)
if(NOT TIME_LIMIT)
  set(TIME_LIMIT 60)
endif()
get_filename_component(work_dir "${WORK}" DIRECTORY)
file(MAKE_DIRECTORY "${work_dir}")
set(command ${EMULATOR} "${PROGRAM}")
if(CMAKE_HOST_UNIX)
  # ulimit -f counts blocks of 512 bytes.
  set(command sh -c "ulimit -f 131072 && exec \"$@\"" sh ${command})
endif()
execute_process(
  COMMAND ${command}
  INPUT_FILE "${CASE}.in"
  OUTPUT_FILE "${WORK}.out"
  ERROR_FILE "${WORK}.err"
  RESULT_VARIABLE exit_code
  TIMEOUT ${TIME_LIMIT})
if(exit_code MATCHES "timeout")
  message(FATAL_ERROR "${PROGRAM} was still running after ${TIME_LIMIT} s on ${CASE}.in, "
    "and was stopped: ${exit_code}")
endif()

set(failures "")

file(READ "${CASE}.out" expected_out HEX)
file(SIZE "${WORK}.out" actual_size)
if(actual_size GREATER 65536)  # not read: a runaway's output
  string(APPEND failures "standard output differs: ${WORK}.out is ${actual_size} bytes long\n")
else()
  file(READ "${WORK}.out" actual_out HEX)
  if(NOT actual_out STREQUAL expected_out)
    string(APPEND failures "standard output differs: compare ${CASE}.out with ${WORK}.out\n"
      "  expected: ${expected_out}\n  actual:   ${actual_out}\n")
  endif()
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
