# SPDX-License-Identifier: MIT
# Starts Wine with its output going to a file: run as a build step it makes the tests' Wine prefix,
# run as the first test it starts Wine's server for the tests that follow.
#
# Wine's server outlives the program that started it by a few seconds and keeps that program's
# standard output open; started by a test whose output CTest reads through a pipe, it makes CTest
# wait for those seconds. Started here, it holds only the log file, and the tests that follow find
# it running.
#
# cmake -DEMULATOR=<the command that runs a Windows program> -DLOG=<file> [-DSTAMP=<file>] -P ...
#
# Making a new prefix takes some seconds, up to a minute on a busy machine; a wineboot still
# running after five minutes is stopped, and the step fails.
cmake_minimum_required(VERSION 3.25)
set(time_limit 300)
# Without the two overrides a new prefix offers to install Mono and Gecko, which nothing here needs.
execute_process(
  COMMAND "${CMAKE_COMMAND}" -E env "WINEDLLOVERRIDES=mscoree,mshtml=" ${EMULATOR} wineboot
  OUTPUT_FILE "${LOG}"
  ERROR_FILE "${LOG}"
  RESULT_VARIABLE exit_code
  TIMEOUT ${time_limit})
if(exit_code MATCHES "timeout")
  message(FATAL_ERROR "wineboot was still running after ${time_limit} s, and was stopped; its "
    "output is in ${LOG}")
elseif(NOT exit_code STREQUAL "0")
  file(READ "${LOG}" log)
  message(FATAL_ERROR "wineboot failed (${exit_code}):\n${log}")
endif()
if(STAMP)
  file(TOUCH "${STAMP}")
endif()
