# console_program(<name> SOURCES <files...>)
#
# A program is its routines in a library that tests link (<name>_lib) and a main.cpp that only
# starts the main sequence. The executable is static when CONSOLE_STATIC is on: nothing to load at
# start-up, and nothing to install beside it.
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
endfunction()
