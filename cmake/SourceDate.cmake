# SPDX-License-Identifier: MIT
# The time that the build writes into what it makes: the manual pages' date, the Debian changelog's,
# the file times inside the packages. It is SOURCE_DATE_EPOCH where the environment gives one, else
# the time of the last commit (else, out of a git checkout, CHANGELOG.md's time), never the time of
# the build: the same commit then builds to the same bytes, wherever and whenever it is built.
#
# Sets CONSOLE_SOURCE_DATE_EPOCH (seconds) and CONSOLE_SOURCE_DATE (YYYY-MM-DD, UTC), and exports
# SOURCE_DATE_EPOCH to this CMake run, whose string(TIMESTAMP) then gives that time.
find_package(Git QUIET)
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(CONSOLE_SOURCE_DATE_EPOCH "$ENV{SOURCE_DATE_EPOCH}")
else()
  if(GIT_FOUND)
    execute_process(COMMAND "${GIT_EXECUTABLE}" log -1 --format=%ct
                    WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}"
                    OUTPUT_VARIABLE CONSOLE_SOURCE_DATE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE
                    RESULT_VARIABLE git_result ERROR_QUIET)
  endif()
  if(NOT GIT_FOUND OR NOT git_result EQUAL 0 OR CONSOLE_SOURCE_DATE_EPOCH STREQUAL "")
    file(TIMESTAMP "${PROJECT_SOURCE_DIR}/CHANGELOG.md" CONSOLE_SOURCE_DATE_EPOCH "%s" UTC)
  endif()
endif()
set(ENV{SOURCE_DATE_EPOCH} "${CONSOLE_SOURCE_DATE_EPOCH}")
string(TIMESTAMP CONSOLE_SOURCE_DATE "%Y-%m-%d" UTC)
# A new commit changes the date: configure again when git's HEAD moves.
if(GIT_FOUND AND EXISTS "${PROJECT_SOURCE_DIR}/.git")
  execute_process(COMMAND "${GIT_EXECUTABLE}" rev-parse --git-path HEAD --git-path logs/HEAD
                  WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}" OUTPUT_VARIABLE heads
                  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  string(REPLACE "\n" ";" heads "${heads}")
  foreach(head IN LISTS heads)
    get_filename_component(head "${head}" ABSOLUTE BASE_DIR "${PROJECT_SOURCE_DIR}")
    if(EXISTS "${head}")
      set_property(DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${head}")
    endif()
  endforeach()
endif()
