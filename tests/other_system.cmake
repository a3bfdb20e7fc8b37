# SPDX-License-Identifier: MIT
# Configures the project again as on another system, and checks that each thing that system lacks
# is done without:
# - static linking, by the static-link probe made to fail (CONSOLE_STATIC_PROBE_FAULT; see
#   cmake/StaticLink.cmake): the configure takes the fallback and says why.
#   - "relocations" (packed relocations left unapplied): a static PIE without them;
#   - "start" (a static program does not start): dynamic programs;
#   - "link" (no static libraries): dynamic programs, and the one built here, palinum, has a
#     program interpreter, runs a golden case through to its failure report, and that report's
#     address lies in the program's code.
# - __executable_start: the image's start comes from dladdr (CONSOLE_IMAGE_BASE), which the
#   report's address above checks.
# - dpkg (CONSOLE_DEBIAN_PACKAGE off): the installation holds the plain LICENSE and no Debian
#   file, and cpack makes a .tar.gz.
#
#   cmake -DSOURCE_DIR=<project> -DWORK=<build dir> -DGENERATOR=<generator> -DBUILD_TYPE=<type>
#         -DCXX=<compiler> [-DTOOLCHAIN=<file>] [-DEMULATOR=<list>] -DREADELF=<readelf>
#         -P other_system.cmake
cmake_minimum_required(VERSION 3.25)

set(failures "")
file(REMOVE_RECURSE "${WORK}")
set(toolchain "")
if(TOOLCHAIN)
  set(toolchain "-DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN}")
endif()

# configure_with(<fault> <message regex> <link options expected>)
function(configure_with fault expected_message expected_options)
  execute_process(COMMAND "${CMAKE_COMMAND}" -S "${SOURCE_DIR}" -B "${WORK}" -G "${GENERATOR}"
      ${toolchain} "-DCMAKE_CXX_COMPILER=${CXX}" "-DCMAKE_BUILD_TYPE=${BUILD_TYPE}" -DBUILD_TESTING=OFF
      -DCONSOLE_IMAGE_BASE=dladdr -DCONSOLE_DEBIAN_PACKAGE=OFF "-DCONSOLE_STATIC_PROBE_FAULT=${fault}"
    OUTPUT_VARIABLE output ERROR_VARIABLE output RESULT_VARIABLE failed)
  string(REGEX REPLACE "[ \n]+" " " flat "${output}")  # message() wraps its lines
  if(failed)
    string(APPEND failures "${fault}: the configure failed:\n${output}\n")
  elseif(NOT flat MATCHES "${expected_message}")
    string(APPEND failures "${fault}: the configure does not say '${expected_message}':\n${output}\n")
  endif()
  file(STRINGS "${WORK}/CMakeCache.txt" options REGEX "^CONSOLE_STATIC_LINK_OPTIONS:")
  string(REGEX REPLACE "^[^=]*=" "" options "${options}")
  if(NOT options STREQUAL expected_options)
    string(APPEND failures "${fault}: the programs' static link options are '${options}', "
      "not '${expected_options}'\n")
  endif()
  set(failures "${failures}" PARENT_SCOPE)
endfunction()

configure_with(relocations "Static programs: packed relative relocations left out" "-static-pie")
configure_with(start
  "cannot be linked statically here.*-static-pie: the probe program linked so does not run as it must" "")
configure_with(link "cannot be linked statically here.*-static-pie: the probe program does not link" "")

file(READ "${WORK}/cmake_install.cmake" install_rules)
foreach(file IN ITEMS LICENSE README.md)
  if(NOT install_rules MATCHES "/${file}\"")
    string(APPEND failures "no Debian: ${file} is not installed\n")
  endif()
endforeach()
foreach(file IN ITEMS copyright changelog.Debian lintian)
  if(install_rules MATCHES "${file}")
    string(APPEND failures "no Debian: ${file} is installed\n")
  endif()
endforeach()
file(READ "${WORK}/CPackConfig.cmake" cpack_config)
if(NOT cpack_config MATCHES "set\\(CPACK_GENERATOR \"TGZ\"\\)")
  string(APPEND failures "no Debian: cpack makes no .tar.gz\n")
endif()

execute_process(COMMAND "${CMAKE_COMMAND}" --build "${WORK}" --target palinum
  OUTPUT_VARIABLE output ERROR_VARIABLE output RESULT_VARIABLE failed)
set(program "${WORK}/palinum/palinum")
if(failed)
  string(APPEND failures "link: palinum does not build:\n${output}\n")
else()
  execute_process(COMMAND "${READELF}" -lW "${program}" OUTPUT_VARIABLE segments)
  if(NOT segments MATCHES " INTERP ")
    string(APPEND failures "link: palinum has no program interpreter: not a dynamic program\n")
  endif()
  set(case "${SOURCE_DIR}/tests/golden/palinum/not_a_number_in_entry")
  execute_process(COMMAND "${CMAKE_COMMAND}" "-DPROGRAM=${program}" "-DEMULATOR=${EMULATOR}"
      "-DCASE=${case}" "-DWORK=${WORK}/golden" -P "${SOURCE_DIR}/tests/golden_run.cmake"
    OUTPUT_VARIABLE output ERROR_VARIABLE output RESULT_VARIABLE failed)
  if(failed)
    string(APPEND failures "link: palinum fails ${case}.in:\n${output}\n")
  else()
    # The report's address is an offset into the image: it must fall in the code (.text).
    file(READ "${WORK}/golden.err" report)
    execute_process(COMMAND "${READELF}" -SW "${program}" OUTPUT_VARIABLE sections)
    if(NOT report MATCHES " at ([0-9A-F]+)\\.")
      string(APPEND failures "link: no address in the report:\n${report}\n")
    elseif(NOT sections MATCHES "\\.text +PROGBITS +([0-9a-f]+) +[0-9a-f]+ +([0-9a-f]+)")
      string(APPEND failures "link: palinum has no .text section\n")
    else()
      string(REGEX MATCH " at ([0-9A-F]+)\\." address "${report}")
      math(EXPR address "0x${CMAKE_MATCH_1}")
      string(REGEX MATCH "\\.text +PROGBITS +([0-9a-f]+) +[0-9a-f]+ +([0-9a-f]+)" text "${sections}")
      math(EXPR start "0x${CMAKE_MATCH_1}")
      math(EXPR end "0x${CMAKE_MATCH_1} + 0x${CMAKE_MATCH_2}")
      if(address LESS start OR NOT address LESS end)
        string(APPEND failures "link: the report's address ${address} lies outside the code, "
          "[${start}, ${end}): the image's start is wrong\n${report}\n")
      endif()
    endif()
  endif()
endif()

if(failures)
  message(FATAL_ERROR "${failures}")
endif()
