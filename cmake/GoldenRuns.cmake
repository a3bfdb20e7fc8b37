# SPDX-License-Identifier: MIT
# add_golden_runs(<program> [PREFIX <prefix>] [EMULATOR <command>...])
#
# One test per tests/golden/<program>/<case>.in: the program runs with that file as standard input
# and standard output to a file; the output must equal <case>.out byte for byte. With a
# <case>.err the exit code must be 1 and standard error must match it, whose mark @PROGRAM@ (see
# tests/report_pattern.cmake) stands for the one part of the report that belongs to the system
# (oddfirst or oddfirst.exe), so that one golden file serves every platform, the id of the failed
# check included (see doc/input-and-failures.md); without one the exit code must be 0 and
# standard error empty. Where the tests have the terminal_run driver, each case also runs in a pseudo-terminal
# (terminal.<program>.<case>). The tests are named <prefix>.<program>.<case>, golden by default;
# the program is started through EMULATOR, by default the cross build's.
function(add_golden_runs program)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "PREFIX" "EMULATOR")
  if(NOT ARG_PREFIX)
    set(ARG_PREFIX golden)
  endif()
  if(NOT ARG_EMULATOR)
    set(ARG_EMULATOR "${CMAKE_CROSSCOMPILING_EMULATOR}")
  endif()
  set(cases_dir "${PROJECT_SOURCE_DIR}/tests/golden/${program}")
  file(GLOB inputs CONFIGURE_DEPENDS "${cases_dir}/*.in")
  foreach(input IN LISTS inputs)
    get_filename_component(case "${input}" NAME_WE)
    add_test(NAME ${ARG_PREFIX}.${program}.${case}
      COMMAND "${CMAKE_COMMAND}"
        "-DPROGRAM=$<TARGET_FILE:${program}>"
        "-DEMULATOR=${ARG_EMULATOR}"
        "-DCASE=${cases_dir}/${case}"
        "-DWORK=${CMAKE_CURRENT_BINARY_DIR}/${ARG_PREFIX}/${program}.${case}"
        -P "${PROJECT_SOURCE_DIR}/tests/golden_run.cmake")
    # The same case typed at a terminal, where each question must be on the screen in time.
    if(TARGET terminal_run)
      add_test(NAME terminal.${program}.${case}
        COMMAND terminal_run terminal "$<TARGET_FILE:${program}>" "${cases_dir}/${case}")
    endif()
  endforeach()
endfunction()
