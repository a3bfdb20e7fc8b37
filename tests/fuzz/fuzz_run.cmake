# SPDX-License-Identifier: MIT
# Runs one fuzzer over a fixed number of inputs from a fixed seed, starting from the kept corpus.
# What it adds and any input that breaks it go under WORK, never into the source tree.
cmake_minimum_required(VERSION 3.25)
set(options "")
if(DICT)
  list(APPEND options "-dict=${DICT}")
endif()
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/new")
execute_process(
  COMMAND "${FUZZER}" -seed=1 -runs=${RUNS} -timeout=10 -print_final_stats=1 ${options}
    "-artifact_prefix=${WORK}/" "${WORK}/new" "${CORPUS}"
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${FUZZER} found a fault (exit ${result}); the input is in ${WORK}")
endif()
