# SPDX-License-Identifier: MIT
# Run by CPack after it has made the .zip: makes it again with Info-ZIP's zip, so that it is the
# same bytes whoever builds it, wherever and whenever. CPack's own .zip holds its members in the
# order the file system lists them and records the builder's user and group ids; this one holds
# them sorted by name, with no ids (zip -X), every file dated SOURCE_DATE_EPOCH (in UTC, which the
# DOS times of the format then show), with the modes that package_modes.cmake gave them.
if(NOT CPACK_ZIP_PROGRAM)
  message(FATAL_ERROR "The .zip needs Info-ZIP's zip (Debian: apt-get install zip)")
endif()
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT package MATCHES "\\.zip$")
    continue()
  endif()
  set(work "${package}.unpacked")
  file(REMOVE_RECURSE "${work}")
  file(MAKE_DIRECTORY "${work}")
  execute_process(COMMAND "${CMAKE_COMMAND}" -E tar xf "${package}" WORKING_DIRECTORY "${work}"
                  COMMAND_ERROR_IS_FATAL ANY)
  # GLOB's results come sorted by name.
  file(GLOB_RECURSE members RELATIVE "${work}" "${work}/*")
  string(REPLACE ";" "\n" listing "${members}\n")
  file(WRITE "${work}.list" "${listing}")
  foreach(member IN LISTS members)
    execute_process(COMMAND touch -h -d "@$ENV{SOURCE_DATE_EPOCH}" "${work}/${member}"
                    COMMAND_ERROR_IS_FATAL ANY)
  endforeach()
  file(REMOVE "${package}")
  execute_process(
    COMMAND "${CMAKE_COMMAND}" -E env TZ=UTC0 "${CPACK_ZIP_PROGRAM}" -X -D -9 -q "${package}" -@
    WORKING_DIRECTORY "${work}" INPUT_FILE "${work}.list" COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE "${work}" "${work}.list")
endforeach()
