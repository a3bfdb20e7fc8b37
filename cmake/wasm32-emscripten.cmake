# SPDX-License-Identifier: MIT
# The toolchain of the web preset: the toolchain file of the Emscripten installation found. That
# is the emsdk that EMSDK names where it is set, else the one whose em-config is on PATH (the root
# that its own configuration gives), else Debian's, /usr/share/emscripten. EMSCRIPTEN_ROOT_PATH,
# which Emscripten's toolchain file reads too, names another (-DEMSCRIPTEN_ROOT_PATH=<dir>).
if(NOT EMSCRIPTEN_ROOT_PATH)
  set(emscripten_root /usr/share/emscripten)
  if(NOT "$ENV{EMSDK}" STREQUAL "")
    set(emscripten_root "$ENV{EMSDK}/upstream/emscripten")
  else()
    execute_process(COMMAND em-config EMSCRIPTEN_ROOT RESULT_VARIABLE em_config_failed
      OUTPUT_VARIABLE em_config_root OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(em_config_failed STREQUAL "0" AND IS_DIRECTORY "${em_config_root}")
      set(emscripten_root "${em_config_root}")
    endif()
  endif()
  set(EMSCRIPTEN_ROOT_PATH "${emscripten_root}" CACHE PATH
      "The Emscripten installation that builds the page")
endif()
set(emscripten_toolchain "${EMSCRIPTEN_ROOT_PATH}/cmake/Modules/Platform/Emscripten.cmake")
if(NOT EXISTS "${emscripten_toolchain}")
  message(FATAL_ERROR "No Emscripten toolchain file at ${emscripten_toolchain}: install "
    "Emscripten (Debian: apt-get install emscripten), activate an emsdk (EMSDK), or name its root "
    "with -DEMSCRIPTEN_ROOT_PATH=<dir>")
endif()
# A try_compile reads this file again, with the root passed on rather than looked for anew.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES EMSCRIPTEN_ROOT_PATH)
include("${emscripten_toolchain}")
