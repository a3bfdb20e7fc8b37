# SPDX-License-Identifier: MIT
# The check sites in the source, which the failure report names by their ids (t_check_site in
# console/console.h: a hash of the file's name in the upper four hexadecimal digits, the line in
# the lower four), made here from the source as the compiler makes them:
# - no line holds two checks, and no two files that hold checks share the upper four digits, so
#   every check site has an id of its own;
# - every golden .err names the id of a line that holds a check: the id that every system's run
#   of the case must report (golden_run.cmake) is one that a check of the source has.
# A check is a call of a statement of console/statements.h or of io_check itself; statements.h
# passes its caller's site on and has none of its own.
#
#   cmake -DSOURCE_DIR=<project> -DPROGRAMS=<list> -P check_sites.cmake
cmake_minimum_required(VERSION 3.25)

# Sets <out> to the id of a site in the file named <name> on line 0: the upper half alone, as
# math(EXPR) writes a hexadecimal number.
function(file_part out name)
  string(HEX "${name}" bytes)
  string(LENGTH "${bytes}" length)
  set(hash 2166136261)  # FNV-1a
  set(at 0)
  while(at LESS length)
    string(SUBSTRING "${bytes}" ${at} 2 byte)
    math(EXPR hash "((${hash} ^ 0x${byte}) * 16777619) & 0xFFFFFFFF")
    math(EXPR at "${at} + 2")
  endwhile()
  math(EXPR part "((${hash} ^ (${hash} >> 16)) << 16) & 0xFFFF0000" OUTPUT_FORMAT HEXADECIMAL)
  set(${out} "${part}" PARENT_SCOPE)
endfunction()

# Sets <out> to the number <value> as the report writes it: eight upper-case hexadecimal digits.
function(hex8 out value)
  math(EXPR digits "${value}" OUTPUT_FORMAT HEXADECIMAL)
  string(REGEX REPLACE "^0x" "" digits "${digits}")
  string(TOUPPER "${digits}" digits)
  string(LENGTH "${digits}" length)
  while(length LESS 8)
    string(PREPEND digits "0")
    math(EXPR length "${length} + 1")
  endwhile()
  set(${out} "${digits}" PARENT_SCOPE)
endfunction()

set(failures "")
set(files "")
foreach(directory IN ITEMS console ${PROGRAMS})
  file(GLOB found "${SOURCE_DIR}/${directory}/*.cc" "${SOURCE_DIR}/${directory}/*.cpp"
       "${SOURCE_DIR}/${directory}/*.h")
  list(APPEND files ${found})
endforeach()
list(FILTER files EXCLUDE REGEX "/console/statements\\.h$")

set(sites "")     # every site's id
set(parts "")     # the upper half of the ids of each file that holds a check
set(site_count 0)
foreach(file IN LISTS files)
  get_filename_component(name "${file}" NAME)
  # One list element a line, empty ones too, with the characters that a list gives a meaning
  # taken out.
  file(READ "${file}" text)
  string(REGEX REPLACE "[][;\\]" "_" text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  set(number 0)
  set(file_sites "")
  foreach(line IN LISTS lines)
    math(EXPR number "${number} + 1")
    string(REGEX REPLACE "//.*" "" code "${line}")
    if(code MATCHES "t_check_site")  # a declaration or a definition, not a call
      continue()
    endif()
    string(REGEX MATCHALL "(^|[^A-Za-z0-9_])([a-z_]+_statement|io_check)\\(" calls "${code}")
    list(LENGTH calls count)
    if(count GREATER 1)
      string(APPEND failures "${name}:${number} holds ${count} checks, which share one id:\n"
        "  ${line}\n")
    endif()
    if(count GREATER 0)
      list(APPEND file_sites ${number})
    endif()
  endforeach()
  if(NOT file_sites)
    continue()
  endif()
  file_part(part "${name}")
  if(part IN_LIST parts)
    string(APPEND failures "${name}: its sites' ids share their upper half with another file's\n")
  endif()
  list(APPEND parts ${part})
  list(LENGTH file_sites file_count)
  hex8(upper "${part}")
  string(SUBSTRING "${upper}" 0 4 upper)
  message(STATUS "${name}: ids ${upper}xxxx, ${file_count} check sites")
  foreach(number IN LISTS file_sites)
    hex8(id "${part} | ${number}")
    list(APPEND sites "${id}")
    set("where_${id}" "${name}:${number}")
    math(EXPR site_count "${site_count} + 1")
  endforeach()
endforeach()
if(site_count EQUAL 0)
  string(APPEND failures "no check sites found: no statement is called\n")
endif()

file(GLOB_RECURSE reports "${SOURCE_DIR}/tests/golden/*.err")
foreach(report IN LISTS reports)
  file(RELATIVE_PATH case "${SOURCE_DIR}/tests/golden" "${report}")
  file(READ "${report}" text)
  if(NOT text MATCHES " at ([0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F])\\.")
    string(APPEND failures "${case}: no check's id in the report\n")
  elseif(NOT CMAKE_MATCH_1 IN_LIST sites)
    string(APPEND failures "${case}: ${CMAKE_MATCH_1} is the id of no check in the source\n")
  else()
    message(STATUS "${case}: ${CMAKE_MATCH_1}, ${where_${CMAKE_MATCH_1}}")
  endif()
endforeach()

if(failures)
  message(FATAL_ERROR "${failures}")
endif()
list(LENGTH parts files_with_sites)
message(STATUS "${site_count} check sites in ${files_with_sites} files, each with an id of its own")
