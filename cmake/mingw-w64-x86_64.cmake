# SPDX-License-Identifier: MIT
# Cross-building for 64-bit Windows with MinGW-w64, the tests run under Wine.
#
# The -posix compilers: the other thread model's standard library has no std::mutex, which
# GoogleTest needs.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(mingw_triple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${mingw_triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${mingw_triple}-g++-posix)
set(CMAKE_RC_COMPILER ${mingw_triple}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${mingw_triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Every executable of the project, tests included, is static: nothing but the system's own DLLs to
# load, so Wine needs no MinGW run-time beside them.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Wine runs the tests with a prefix of its own in the build tree; see tests/wine_start.cmake for how it is
# made. WINEDEBUG=-all keeps Wine's notices off standard error, and the Russian locale gives Wine
# the Windows code page 1251 and the console code page 866 that CharToOemA converts between.
find_program(WINE_PROGRAM wine REQUIRED)
set(WINE_PREFIX "${CMAKE_BINARY_DIR}/wine-prefix" CACHE PATH "The Wine prefix the tests run in")
set(CMAKE_CROSSCOMPILING_EMULATOR
  "${CMAKE_COMMAND};-E;env;WINEPREFIX=${WINE_PREFIX};WINEDEBUG=-all;LC_ALL=ru_RU.UTF-8;${WINE_PROGRAM}")
