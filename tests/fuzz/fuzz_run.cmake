# SPDX-License-Identifier: MIT
# Runs one fuzzer over a fixed number of inputs, starting from the kept corpus, in PIECES pieces
# seeded 1, 2, ...: each piece starts from what the ones before it found, and a line after each
# shows how far the run is. What it adds and any input that breaks it go under WORK, never into the
# source tree.
#
# cmake -DFUZZER=<fuzzer> -DRUNS=<inputs> [-DPIECES=<n>] -DCORPUS=<dir> -DWORK=<dir> [-DDICT=<file>]
#       [-DTIME_LIMIT=<seconds>] -P fuzz_run.cmake
#
# libFuzzer stops an input that runs past 10 s as a fault of its own; TIME_LIMIT (an hour by
# default) bounds the whole run, each piece getting what the ones before it left.
cmake_minimum_required(VERSION 3.25)
if(NOT TIME_LIMIT)
  set(TIME_LIMIT 3600)
endif()
set(options "")
if(DICT)
  list(APPEND options "-dict=${DICT}")
endif()
if(NOT PIECES)
  set(PIECES 1)
endif()
math(EXPR piece_runs "${RUNS} / ${PIECES}")
get_filename_component(name "${FUZZER}" NAME)
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/new")
string(TIMESTAMP start "%s")
foreach(seed RANGE 1 ${PIECES})
  string(TIMESTAMP now "%s")
  math(EXPR left "${TIME_LIMIT} - (${now} - ${start})")
  if(left LESS 1)
    set(left 1)
  endif()
  execute_process(
    COMMAND "${FUZZER}" -seed=${seed} -runs=${piece_runs} -timeout=10 -print_final_stats=1
      ${options} "-artifact_prefix=${WORK}/" "${WORK}/new" "${CORPUS}"
    RESULT_VARIABLE result
    TIMEOUT ${left})
  if(result MATCHES "timeout")
    message(FATAL_ERROR "${FUZZER} was still running after ${TIME_LIMIT} s in all, in the piece "
      "seeded ${seed}, and was stopped")
  elseif(NOT result EQUAL 0)
    message(FATAL_ERROR "${FUZZER} found a fault (exit ${result}); the input is in ${WORK}")
  endif()
  string(TIMESTAMP now "%s")
  math(EXPR done "${seed} * ${piece_runs}")
  math(EXPR seconds "${now} - ${start}")
  message(STATUS "${name}: ${done} of ${RUNS} inputs in ${seconds} s")
endforeach()
