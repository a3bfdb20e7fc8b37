# console_program(<name> SOURCES <files...>)
#
# A program is its routines in a library that tests link (<name>_lib) and a main.cpp that only
# starts the main sequence. The executable is static when CONSOLE_STATIC is on: nothing to load at
# start-up, and nothing to install beside it. The program installs into bin/ and, where there is
# man, its manual page <name>.1.in, with the project's version filled in, into share/man/man1/.
include(GNUInstallDirs)

function(console_program name)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "" "SOURCES")
  add_library(${name}_lib STATIC ${ARG_SOURCES})
  target_link_libraries(${name}_lib PUBLIC console)
  project_warnings(${name}_lib)

  add_executable(${name} main.cpp)
  target_link_libraries(${name} PRIVATE ${name}_lib)
  project_warnings(${name})
  if(CONSOLE_STATIC)
    target_link_options(${name} PRIVATE -static)
  endif()

  install(TARGETS ${name} RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
  if(NOT WIN32)
    configure_file(${name}.1.in ${name}.1 @ONLY)
    install(FILES "${CMAKE_CURRENT_BINARY_DIR}/${name}.1" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
  endif()
endfunction()
