# SPDX-License-Identifier: MIT
# How the programs are linked. Static where CONSOLE_STATIC asks for it and it works: a probe
# program (tools/static_link_probe.cc) is linked the way the programs would be, then run, through
# the emulator in a cross build. Static linking needs the static C and C++ libraries, which some
# systems ship apart or not at all; a static PIE must relocate itself at start-up, which the C
# library's start-up code does; and packed relative relocations (DT_RELR) are applied only by a C
# library that knows them (glibc 2.36 or later), while a linker may well accept them beside an
# older one. So each is kept only if the probe program linked with it starts and finds its
# pointers relocated. Where no static link works the programs are dynamic PIEs, and the configure
# says why.
#
# Sets console_static_link_option, the link options that make a program static (empty: dynamic),
# and CONSOLE_LINKED_STATIC; console_static_link(<target>) links an executable with them. CONSOLE_STATIC_PROBE_FAULT makes the probe fail on purpose, so that a
# test can see the fallback taken: "link" as where the static libraries are missing, "start" as
# where a static program does not start, "relocations" as where packed relocations are left
# unapplied.
set(CONSOLE_STATIC_PROBE_FAULT "" CACHE STRING
    "Make the static-link probe fail, to test the fallback: link, start, relocations or empty")
set_property(CACHE CONSOLE_STATIC_PROBE_FAULT PROPERTY STRINGS "" link start relocations)

# The options of the list <list_name> for the compiler's driver (-static, -static-pie) in
# <driver>, those for the linker (LINKER:...) in <linker>. The driver's go among the link
# libraries, which the link line puts after CMake's own -pie (POSITION_INDEPENDENT_CODE): the
# driver takes the later of -pie and -static-pie, and -static-pie first would make a dynamic PIE.
# CMake has no option of its own for a static PIE.
function(console_split_link_options list_name driver linker)
  set(driver_options ${${list_name}})
  list(FILTER driver_options EXCLUDE REGEX "^LINKER:")
  set(linker_options ${${list_name}})
  list(FILTER linker_options INCLUDE REGEX "^LINKER:")
  set(${driver} ${driver_options} PARENT_SCOPE)
  set(${linker} ${linker_options} PARENT_SCOPE)
endfunction()

# console_static_link(<target>): the executable <target> linked with console_static_link_option.
function(console_static_link target)
  console_split_link_options(console_static_link_option driver linker)
  target_link_libraries(${target} PRIVATE ${driver})
  target_link_options(${target} PRIVATE ${linker})
endfunction()

set(console_static_link_option "")
set(CONSOLE_LINKED_STATIC FALSE)
if(WIN32)
  # MinGW-w64 ships its static libraries with the compiler; the programs run under Wine in the tests.
  if(CONSOLE_STATIC)
    set(console_static_link_option -static)
    set(CONSOLE_LINKED_STATIC TRUE)
  endif()
  return()
endif()

# console_probe_static_link(<result> <name> <link options...>): links the probe with the options,
# after the project's own (ProjectOptions.cmake's), as code made position-independent as the
# programs' is, and runs it; <result> is empty when it did as it must, else it says what went
# wrong.
function(console_probe_static_link result name)
  set(asked ${ARGN})
  console_split_link_options(asked driver linker)
  set(link_options ${console_link_options} ${linker})
  set(compile_options "")
  if(CONSOLE_STATIC_PROBE_FAULT STREQUAL "link")
    list(APPEND link_options -lconsole_probe_missing_library)
  elseif(CONSOLE_STATIC_PROBE_FAULT STREQUAL "start")
    list(APPEND compile_options -DCONSOLE_PROBE_FAULT_START)
  elseif(CONSOLE_STATIC_PROBE_FAULT STREQUAL "relocations" AND link_options MATCHES "pack-relative-relocs")
    list(APPEND compile_options -DCONSOLE_PROBE_FAULT_RELOCATIONS)
  endif()
  set(directory "${PROJECT_BINARY_DIR}/CMakeFiles/static-probe/${name}")
  file(REMOVE_RECURSE "${directory}")
  try_compile(linked "${directory}" SOURCES "${PROJECT_SOURCE_DIR}/tools/static_link_probe.cc"
    COMPILE_DEFINITIONS ${compile_options}
    LINK_OPTIONS ${link_options}
    LINK_LIBRARIES ${driver}
    CXX_STANDARD 20
    OUTPUT_VARIABLE log
    COPY_FILE "${directory}/probe")
  # A linker may take an option it does not carry out, with a warning only.
  if(NOT linked OR log MATCHES "[^\n]*ld[.a-z]*: warning:[^\n]*")
    string(STRIP "${CMAKE_MATCH_0}" detail)
    if(linked)
      set(${result} "the linker does not carry the options out: ${detail}" PARENT_SCOPE)
    else()
      string(REGEX MATCH "[^\n]*(cannot find|not found|error)[^\n]*" detail "${log}")
      string(STRIP "${detail}" detail)
      set(${result} "the probe program does not link: ${detail}" PARENT_SCOPE)
    endif()
    return()
  endif()
  if(CMAKE_CROSSCOMPILING AND NOT CMAKE_CROSSCOMPILING_EMULATOR)
    message(STATUS "Static-link probe ${name}: linked, not run (a cross build with no emulator)")
    set(${result} "" PARENT_SCOPE)
    return()
  endif()
  execute_process(COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} "${directory}/probe"
    RESULT_VARIABLE code OUTPUT_VARIABLE output ERROR_VARIABLE errors TIMEOUT 60)
  if(code STREQUAL "0" AND output STREQUAL "relocated 4\n")
    set(${result} "" PARENT_SCOPE)
  else()
    string(STRIP "${output}${errors}" output)
    set(${result} "the probe program linked so does not run as it must (exit: ${code}; output: '${output}')"
        PARENT_SCOPE)
  endif()
endfunction()

if(CONSOLE_STATIC)
  # Probes that did as they must run again only when what they depend on changes. A failure is
  # never kept: the static libraries may have been installed since, and the reason the configure
  # gives must be today's.
  set(key "${CMAKE_CXX_COMPILER};${CMAKE_CXX_FLAGS};${CMAKE_EXE_LINKER_FLAGS};${console_link_options}")
  string(APPEND key ";${CONSOLE_HARDEN};${CONSOLE_STATIC_PROBE_FAULT}")
  if(NOT key STREQUAL "${CONSOLE_STATIC_PROBE_KEY}")
    set(options "")
    set(notes "")
    set(fallback "")
    if(CONSOLE_HARDEN)
      # A static PIE relocates itself at start-up; packed relative relocations (DT_RELR) cut what
      # that costs by about 7,000 instructions a run, a tenth of a generated run's.
      console_probe_static_link(packed_failure packed -static-pie LINKER:-z,pack-relative-relocs)
      if(NOT packed_failure)
        set(options -static-pie LINKER:-z,pack-relative-relocs)
      else()
        set(notes "packed relative relocations left out: ${packed_failure}")
        console_probe_static_link(failure static-pie -static-pie)
        if(NOT failure)
          set(options -static-pie)
        else()
          set(fallback "-static-pie: ${failure}")
        endif()
      endif()
    else()
      console_probe_static_link(failure static -static)
      if(NOT failure)
        set(options -static)
      else()
        set(fallback "-static: ${failure}")
      endif()
    endif()
    set(CONSOLE_STATIC_LINK_OPTIONS "${options}" CACHE INTERNAL "The programs' static link options")
    set(CONSOLE_STATIC_NOTES "${notes}" CACHE INTERNAL "What the static-link probes left out")
    set(CONSOLE_STATIC_FALLBACK "${fallback}" CACHE INTERNAL "Why the programs are not static")
    if(notes OR fallback)
      set(key "")
    endif()
    set(CONSOLE_STATIC_PROBE_KEY "${key}" CACHE INTERNAL "What the static-link probes ran with")
  endif()
  if(CONSOLE_STATIC_NOTES)
    message(STATUS "Static programs: ${CONSOLE_STATIC_NOTES}")
  endif()
  if(CONSOLE_STATIC_LINK_OPTIONS)
    set(console_static_link_option ${CONSOLE_STATIC_LINK_OPTIONS})
    set(CONSOLE_LINKED_STATIC TRUE)
  else()
    message(WARNING "The programs cannot be linked statically here, so they are dynamic "
      "position-independent executables. ${CONSOLE_STATIC_FALLBACK}. "
      "(-DCONSOLE_STATIC=OFF asks for dynamic programs without trying.)")
  endif()
endif()
