# SPDX-License-Identifier: MIT
# console_program(<name> SOURCES <files...> TITLE <words>)
#
# A program is its routines in a library that tests link (<name>_lib) and a main.cpp that only
# starts the main sequence. The executable is static where it can be (see StaticLink.cmake):
# nothing to load at start-up, and nothing to install beside it. The program installs into bin/
# and, where there is man, its manual page <name>.1.in, with the project's version filled in,
# into share/man/man1/ (gzipped where gzip is found), stripped. TITLE says in a few Russian words
# what the program does: the page offers it beside the name (the target's CONSOLE_TITLE).
include(GNUInstallDirs)
find_program(GZIP_PROGRAM gzip)
if(EMSCRIPTEN)
  include(WebProgram)
endif()
# Directories made by install get these modes whatever the umask, and so the packages' ones do too.
# Set before the first install rule, which takes them in.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# How to strip a program: with GNU strip's options where the strip found takes them (ELF; not,
# for one, Apple's strip for Mach-O), else plainly, else not at all. Tried on a probe program.
if(CMAKE_STRIP AND NOT DEFINED CACHE{CONSOLE_STRIP_COMMAND})
  set(directory "${PROJECT_BINARY_DIR}/CMakeFiles/strip-probe")
  file(WRITE "${directory}/probe.cc" "int main() { return 0; }\n")
  try_compile(linked "${directory}/build" SOURCES "${directory}/probe.cc"
              COPY_FILE "${directory}/probe")
  set(command "")
  if(linked)
    foreach(candidate IN ITEMS "${CMAKE_STRIP};--strip-all;--remove-section=.comment" "${CMAKE_STRIP}")
      execute_process(COMMAND ${candidate} "${directory}/probe" RESULT_VARIABLE failed
                      OUTPUT_QUIET ERROR_QUIET)
      if(NOT failed)
        set(command "${candidate}")
        break()
      endif()
    endforeach()
  endif()
  set(CONSOLE_STRIP_COMMAND "${command}" CACHE INTERNAL "How the installed programs are stripped")
endif()

function(console_program name)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "TITLE" "SOURCES")
  add_library(${name}_lib STATIC ${ARG_SOURCES})
  target_link_libraries(${name}_lib PUBLIC console)
  project_options(${name}_lib)

  add_executable(${name} main.cpp)
  target_link_libraries(${name} PRIVATE ${name}_lib)
  set_target_properties(${name} PROPERTIES CONSOLE_TITLE "${ARG_TITLE}")
  project_options(${name})
  if(EMSCRIPTEN)
    # The page installs it (see web/CMakeLists.txt).
    web_program(${name})
    return()
  endif()
  console_install_executable(${name})
endfunction()

# console_install_executable(<name>): the executable target <name> of the current folder linked,
# stripped and installed as the programs are, with its manual page <name>.1.in. The programs use
# it, and so does the launcher cp866run.
function(console_install_executable name)
  console_static_link(${name})

  # On Windows the programs stand at the top of the installation, beside their guide: a user
  # unpacks the .zip and starts them there.
  set(destination "${CMAKE_INSTALL_BINDIR}")
  if(WIN32)
    set(destination .)
  endif()
  install(TARGETS ${name} RUNTIME DESTINATION "${destination}")
  # Installed stripped, as with --strip, whether or not it is given: the symbols serve only
  # debugging and the hardening check, both of which use the program in the build tree. With
  # GNU strip the .comment section (the compilers' versions) goes too.
  if(CONSOLE_STRIP_COMMAND)
    string(REPLACE ";" "\" \"" strip "${CONSOLE_STRIP_COMMAND}")
    install(CODE "execute_process(COMMAND \"${strip}\"
      \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${destination}/$<TARGET_FILE_NAME:${name}>\"
      COMMAND_ERROR_IS_FATAL ANY)")
  endif()
  if(NOT WIN32)
    set(page "${CMAKE_CURRENT_BINARY_DIR}/${name}.1")
    configure_file(${name}.1.in "${page}" @ONLY)
    if(GZIP_PROGRAM)
      # Installed compressed, as Debian's policy asks; -n keeps the name and time out of the file.
      add_custom_command(OUTPUT "${page}.gz" COMMAND "${GZIP_PROGRAM}" -9nkf "${page}"
                         DEPENDS "${page}" VERBATIM)
      add_custom_target(${name}_manual_page ALL DEPENDS "${page}.gz")
      set(page "${page}.gz")
    endif()
    install(FILES "${page}" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
  endif()
endfunction()
