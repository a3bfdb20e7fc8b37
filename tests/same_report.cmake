# SPDX-License-Identifier: MIT
# One failure, one report on every system: palinum given "q" as its menu choice, run from each
# build, must write the same standard error byte for byte, once each program's file name
# (palinum, palinum.exe, palinum.js) is set aside, and end with exit code 1. The failed check's
# id is in the report, so this holds only if every system names the check alike.
#
#   cmake -DBUILDS=<build dir>;<build dir>... [-DWORK=<dir>] [-DTIME_LIMIT=<seconds>]
#         -P same_report.cmake
#
# The runs' files go to WORK, by default same-report in the first build.
#
# Each build tells how its programs are started in its program-commands.cmake (see
# tests/CMakeLists.txt): the native and cross builds through their emulators (qemu, Wine), the
# page's under Node. tests/run-all runs it on the native, Windows, arm64 and web builds.
cmake_minimum_required(VERSION 3.25)
if(NOT TIME_LIMIT)
  set(TIME_LIMIT 120)  # a first start of Wine takes seconds, a busy machine more
endif()
list(LENGTH BUILDS count)
if(count LESS 2)
  message(FATAL_ERROR "usage: cmake -DBUILDS=<build dir>;<build dir>... -P same_report.cmake")
endif()

list(GET BUILDS 0 work)
set(work "${work}/same-report")
if(WORK)
  set(work "${WORK}")
endif()
file(REMOVE_RECURSE "${work}")
file(MAKE_DIRECTORY "${work}")
file(WRITE "${work}/input" "q\n")

set(failures "")
set(first "")
set(index 0)
foreach(build IN LISTS BUILDS)
  math(EXPR index "${index} + 1")
  set(commands "${build}/program-commands.cmake")
  if(NOT EXISTS "${commands}")
    string(APPEND failures "${build}: no program-commands.cmake: not a configured build\n")
    continue()
  endif()
  unset(palinum_command)
  include("${commands}")
  list(GET palinum_command -1 program)
  get_filename_component(name "${program}" NAME)
  execute_process(COMMAND ${palinum_command}
    INPUT_FILE "${work}/input" OUTPUT_FILE "${work}/${index}.out" ERROR_FILE "${work}/${index}.err"
    RESULT_VARIABLE exit_code TIMEOUT ${TIME_LIMIT})
  file(READ "${work}/${index}.err" err HEX)
  # The program's file name, as hexadecimal digits, where the report names it.
  string(HEX "module ${name} at " named)
  string(HEX "module @PROGRAM@ at " mark)
  string(REPLACE "${named}" "${mark}" err "${err}")
  file(READ "${work}/${index}.err" text)
  message(STATUS "${build} (${name}), exit code ${exit_code}:\n${text}")
  if(NOT exit_code STREQUAL "1")
    string(APPEND failures "${build}: exit code ${exit_code}, not 1\n")
  endif()
  if(first STREQUAL "")
    set(first "${err}")
    set(first_build "${build}")
  elseif(NOT err STREQUAL first)
    string(APPEND failures "${build}: standard error differs from ${first_build}'s, the file "
      "names set aside:\n  ${first_build}: ${first}\n  ${build}: ${err}\n")
  endif()
endforeach()
if(first STREQUAL "" AND NOT failures)
  string(APPEND failures "no standard error to compare\n")
endif()

if(failures)
  message(FATAL_ERROR "${failures}")
endif()
message(STATUS "${count} builds: the same report, byte for byte, but for the program's name")
