# SPDX-License-Identifier: MIT
# Configures the project again as on another system, and checks that each thing that system lacks
# is done without. Every configuration is built and runs a golden case through to its failure
# report, which must be the golden one, the failed check's id included: the id is the same in a
# program linked another way.
# - static linking, by the static-link probe made to fail (CONSOLE_STATIC_PROBE_FAULT; see
#   cmake/StaticLink.cmake): the configure takes the fallback and says why.
#   - "link" (no static libraries): dynamic programs, palinum with a program interpreter;
#   - "start" (a static program does not start): dynamic programs;
#   - "relocations" (packed relocations left unapplied): a static PIE without them.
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

# configure_project(<directory> <fault> <output variable> <failed variable>)
function(configure_project directory fault output_variable failed_variable)
  execute_process(COMMAND "${CMAKE_COMMAND}" -S "${SOURCE_DIR}" -B "${directory}" -G "${GENERATOR}"
      ${toolchain} "-DCMAKE_CXX_COMPILER=${CXX}" "-DCMAKE_BUILD_TYPE=${BUILD_TYPE}" -DBUILD_TESTING=OFF
      -DCONSOLE_DEBIAN_PACKAGE=OFF
      "-DCONSOLE_STATIC_PROBE_FAULT=${fault}"
    OUTPUT_VARIABLE output ERROR_VARIABLE output RESULT_VARIABLE failed TIMEOUT 300)
  string(REGEX REPLACE "[ \n]+" " " flat "${output}")  # message() wraps its lines
  set(${output_variable} "${flat}" PARENT_SCOPE)
  set(${failed_variable} "${failed}" PARENT_SCOPE)
endfunction()

# One run of palinum on a failing golden case; the fault in `failures` if it differs.
function(run_golden_case name program)
  set(case "${SOURCE_DIR}/tests/golden/palinum/not_a_number_in_entry")
  execute_process(COMMAND "${CMAKE_COMMAND}" "-DPROGRAM=${program}" "-DEMULATOR=${EMULATOR}"
      "-DCASE=${case}" "-DWORK=${WORK}/golden" -P "${SOURCE_DIR}/tests/golden_run.cmake"
    OUTPUT_VARIABLE output ERROR_VARIABLE output RESULT_VARIABLE failed)
  if(failed)
    string(APPEND failures "${name}: palinum fails ${case}.in:\n${output}\n")
    set(failures "${failures}" PARENT_SCOPE)
  endif()
endfunction()

# configure_build_and_run(<fault> <message regex> <link options expected> <dynamic or static>)
function(configure_build_and_run fault expected_message expected_options linking)
  set(name "${fault}")
  configure_project("${WORK}" "${fault}" flat failed)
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

  run_golden_case("${name}" "${program}")
  set(failures "${failures}" PARENT_SCOPE)
endfunction()

# Ordered so that each build changes as little as it can: the two dynamic ones share everything.
configure_build_and_run(link
  "cannot be linked statically here.*-static-pie: the probe program does not link" "" dynamic)
configure_build_and_run(start
  "cannot be linked statically here.*-static-pie: the probe program linked so does not run as it must"
  "" dynamic)
configure_build_and_run(relocations
  "Static programs: packed relative relocations left out" "-static-pie" static)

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
