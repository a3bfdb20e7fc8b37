# SPDX-License-Identifier: MIT
# Configures the project again as on another system, and checks that each thing that system lacks
# is done without. Every configuration is built and runs a golden case through to its failure
# report, twice: the report's address must be the same on both runs and lie in the program's code
# (.text), or the image's start was found wrong.
# - static linking, by the static-link probe made to fail (CONSOLE_STATIC_PROBE_FAULT; see
#   cmake/StaticLink.cmake): the configure takes the fallback and says why.
#   - "link" (no static libraries): dynamic programs, palinum with a program interpreter;
#   - "start" (a static program does not start): dynamic programs;
#   - "relocations" (packed relocations left unapplied): a static PIE without them.
# - __executable_start: in the two dynamic configurations the image's start comes from dladdr
#   (CONSOLE_IMAGE_BASE). A static program with dladdr is refused at configure: dladdr knows no
#   image there.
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

# configure_project(<directory> <fault> <image base> <output variable> <failed variable>)
function(configure_project directory fault image_base output_variable failed_variable)
  execute_process(COMMAND "${CMAKE_COMMAND}" -S "${SOURCE_DIR}" -B "${directory}" -G "${GENERATOR}"
      ${toolchain} "-DCMAKE_CXX_COMPILER=${CXX}" "-DCMAKE_BUILD_TYPE=${BUILD_TYPE}" -DBUILD_TESTING=OFF
      "-DCONSOLE_IMAGE_BASE=${image_base}" -DCONSOLE_DEBIAN_PACKAGE=OFF
      "-DCONSOLE_STATIC_PROBE_FAULT=${fault}"
    OUTPUT_VARIABLE output ERROR_VARIABLE output RESULT_VARIABLE failed TIMEOUT 300)
  string(REGEX REPLACE "[ \n]+" " " flat "${output}")  # message() wraps its lines
  set(${output_variable} "${flat}" PARENT_SCOPE)
  set(${failed_variable} "${failed}" PARENT_SCOPE)
endfunction()

include("${SOURCE_DIR}/tests/report_pattern.cmake")
report_first_line_regex(report_first_line CMAKE)

# The report's address of one run of palinum on a failing golden case, in `address`; empty, with
# the fault in `failures`, if the run failed.
function(report_address name program run)
  set(case "${SOURCE_DIR}/tests/golden/palinum/not_a_number_in_entry")
  execute_process(COMMAND "${CMAKE_COMMAND}" "-DPROGRAM=${program}" "-DEMULATOR=${EMULATOR}"
      "-DCASE=${case}" "-DWORK=${WORK}/golden-${run}" -P "${SOURCE_DIR}/tests/golden_run.cmake"
    OUTPUT_VARIABLE output ERROR_VARIABLE output RESULT_VARIABLE failed)
  set(address "")
  if(failed)
    string(APPEND failures "${name}: palinum fails ${case}.in:\n${output}\n")
  else()
    file(READ "${WORK}/golden-${run}.err" report)
    if(report MATCHES "${report_first_line}")
      set(address "${CMAKE_MATCH_1}")
    else()
      string(APPEND failures "${name}: no address in the report:\n${report}\n")
    endif()
  endif()
  set(address "${address}" PARENT_SCOPE)
  set(failures "${failures}" PARENT_SCOPE)
endfunction()

# configure_build_and_run(<fault> <image base> <message regex> <link options expected>
#                         <dynamic or static>)
function(configure_build_and_run fault image_base expected_message expected_options linking)
  set(name "${fault}")
  configure_project("${WORK}" "${fault}" "${image_base}" flat failed)
  if(failed)
    string(APPEND failures "${name}: the configure failed:\n${flat}\n")
    set(failures "${failures}" PARENT_SCOPE)
    return()
  elseif(NOT flat MATCHES "${expected_message}")
    string(APPEND failures "${name}: the configure does not say '${expected_message}':\n${flat}\n")
  endif()
  file(STRINGS "${WORK}/CMakeCache.txt" options REGEX "^CONSOLE_STATIC_LINK_OPTIONS:")
  string(REGEX REPLACE "^[^=]*=" "" options "${options}")
  if(NOT options STREQUAL expected_options)
    string(APPEND failures "${name}: the programs' static link options are '${options}', "
      "not '${expected_options}'\n")
  endif()

  execute_process(COMMAND "${CMAKE_COMMAND}" --build "${WORK}" --target palinum
    OUTPUT_VARIABLE output ERROR_VARIABLE output RESULT_VARIABLE failed TIMEOUT 600)
  set(program "${WORK}/palinum/palinum")
  if(failed)
    string(APPEND failures "${name}: palinum does not build:\n${output}\n")
    set(failures "${failures}" PARENT_SCOPE)
    return()
  endif()
  execute_process(COMMAND "${READELF}" -lW "${program}" OUTPUT_VARIABLE segments)
  if(linking STREQUAL "dynamic" AND NOT segments MATCHES " INTERP ")
    string(APPEND failures "${name}: palinum has no program interpreter: not a dynamic program\n")
  elseif(linking STREQUAL "static" AND segments MATCHES " INTERP ")
    string(APPEND failures "${name}: palinum has a program interpreter: not a static program\n")
  endif()

  # The address is an offset into the image, so the same on every run wherever the system loads
  # the program, and it falls in the code.
  report_address("${name}" "${program}" first)
  set(first "${address}")
  report_address("${name}" "${program}" second)
  if(first STREQUAL "" OR address STREQUAL "")
    set(failures "${failures}" PARENT_SCOPE)
    return()
  endif()
  if(NOT first STREQUAL address)
    string(APPEND failures "${name}: the report's address is ${first}, then ${address} on a second "
      "run: the image's start is wrong\n")
  endif()
  execute_process(COMMAND "${READELF}" -SW "${program}" OUTPUT_VARIABLE sections)
  if(NOT sections MATCHES "\\.text +PROGBITS +([0-9a-f]+) +[0-9a-f]+ +([0-9a-f]+)")
    string(APPEND failures "${name}: palinum has no .text section\n")
  else()
    math(EXPR start "0x${CMAKE_MATCH_1}")
    math(EXPR end "0x${CMAKE_MATCH_1} + 0x${CMAKE_MATCH_2}")
    math(EXPR offset "0x${first}")
    if(offset LESS start OR NOT offset LESS end)
      string(APPEND failures "${name}: the report's address ${first} lies outside the code, "
        "[${start}, ${end}): the image's start is wrong\n")
    endif()
  endif()
  set(failures "${failures}" PARENT_SCOPE)
endfunction()

# Ordered so that each build changes as little as it can: the two dynamic ones share everything.
configure_build_and_run(link dladdr
  "cannot be linked statically here.*-static-pie: the probe program does not link" "" dynamic)
configure_build_and_run(start dladdr
  "cannot be linked statically here.*-static-pie: the probe program linked so does not run as it must"
  "" dynamic)
configure_build_and_run(relocations executable_start
  "Static programs: packed relative relocations left out" "-static-pie" static)

# dladdr in a static program: refused, with the way out.
configure_project("${WORK}/static-dladdr" "" dladdr flat failed)
if(NOT failed)
  string(APPEND failures "static with dladdr: the configure accepts it, and the report's address "
    "would change on every run\n")
elseif(NOT flat MATCHES "cannot find the start of a static program here: CONSOLE_IMAGE_BASE is dladdr")
  string(APPEND failures "static with dladdr: the configure fails, but not for that:\n${flat}\n")
endif()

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

if(failures)
  message(FATAL_ERROR "${failures}")
endif()
