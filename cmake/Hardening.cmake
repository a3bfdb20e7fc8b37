# SPDX-License-Identifier: MIT
# The programs read whatever is typed at them, so every target of the project is built hardened,
# unless CONSOLE_HARDEN is off (the sanitizer presets turn it off: their own checks are stronger,
# and fortified calls hide overflows from AddressSanitizer).
#
# Linux and other POSIX systems: position-independent code, linked as a static PIE where the
# programs are static (the kernel then loads them at a random address, and they still load no
# library; see StaticLink.cmake), otherwise as a dynamic PIE; a canary in every function with an
# array or an address taken; libc's checked variants of memcpy, read and the like wherever the
# compiler knows the buffer's size; probes for large stack frames; the branch protection the CPU
# offers (x86: Intel CET's branch and return tracking marks; arm64: BTI landing pads and return
# addresses signed with PAC); and, where the linker has them, relocations resolved at start-up,
# then made read-only (RELRO with BIND_NOW).
#
# Windows (MinGW-w64): the stack canary (from its static libssp), and an image the loader may place
# anywhere in the 64-bit address space (relocatable, high-entropy ASLR) with no executable data
# (DEP). MinGW-w64's headers have no checked libc variants, and CET needs a newer linker.
#
# Sets CONSOLE_CPU_HARDENING to the CPU's branch protection option taken (empty where there is
# none), which tests/hardening-check looks for in the programs.
option(CONSOLE_HARDEN
  "Harden the programs: PIE, stack protector, fortified calls, branch protection, RELRO" ON)

set(CONSOLE_CPU_HARDENING "")
if(NOT CONSOLE_HARDEN)
  return()
endif()

# At the link too: there it brings in MinGW-w64's libssp, which has the canary's checks.
add_compile_options(-fstack-protector-strong)
add_link_options(-fstack-protector-strong)
if(WIN32)
  add_link_options(-Wl,--dynamicbase -Wl,--nxcompat -Wl,--high-entropy-va)
  return()
endif()

include(CheckCXXCompilerFlag)
include(CheckLinkerFlag)
# -U first: some compilers define it already, and a second definition is an error under -Werror.
# The checked variants need the optimizer's knowledge of sizes, so a Debug build goes without.
add_compile_options(-fPIE -fstack-clash-protection
                    "$<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=3>")

# Each CPU's own option, taken where the compiler has it for the target.
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64|i.86)$")
  set(cpu_option -fcf-protection=full)
  set(cpu_probe CONSOLE_COMPILER_HAS_CF_PROTECTION)
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64|ARM64)$")
  set(cpu_option -mbranch-protection=standard)
  set(cpu_probe CONSOLE_COMPILER_HAS_BRANCH_PROTECTION)
endif()
if(cpu_option)
  check_cxx_compiler_flag(${cpu_option} ${cpu_probe})
  if(${cpu_probe})
    add_compile_options(${cpu_option})
    set(CONSOLE_CPU_HARDENING ${cpu_option})
  endif()
endif()

# ELF linkers: GNU ld, gold, lld. Apple's ld64 has no -z.
check_linker_flag(CXX "LINKER:-z,relro,-z,now" CONSOLE_LINKER_HAS_RELRO)
if(CONSOLE_LINKER_HAS_RELRO)
  add_link_options(LINKER:-z,relro LINKER:-z,now)
endif()
