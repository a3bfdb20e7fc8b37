# SPDX-License-Identifier: MIT
# Cross-building for 64-bit ARM Linux (Debian's arm64) with Debian's cross compiler
# (g++-aarch64-linux-gnu), the tests run under qemu-user (qemu-aarch64).
#
# The programs are static, but the tests are not: -L gives qemu the target's root for their
# dynamic loader and libraries, which the cross compiler's packages install in /usr/<triple>.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(aarch64_triple aarch64-linux-gnu)
set(CMAKE_C_COMPILER ${aarch64_triple}-gcc)
set(CMAKE_CXX_COMPILER ${aarch64_triple}-g++)

set(CMAKE_FIND_ROOT_PATH /usr/${aarch64_triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(QEMU_AARCH64_PROGRAM qemu-aarch64 REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR "${QEMU_AARCH64_PROGRAM};-L;/usr/${aarch64_triple}")
