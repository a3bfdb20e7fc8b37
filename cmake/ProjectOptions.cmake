# SPDX-License-Identifier: MIT
# The warnings and the hardening that every target of the project builds with, chosen here once
# and given to each target by project_options(<target>), never to a whole directory: the
# GoogleTest that a cross build compiles from source keeps its own. Which of them a build takes is
# the presets' business: CMAKE_COMPILE_WARNING_AS_ERROR makes the warnings errors (the test
# presets), CONSOLE_HARDEN off leaves the hardening out (the sanitizer and web presets).
#
# The programs read whatever is typed at them, so they are hardened unless CONSOLE_HARDEN is off
# (the sanitizer presets turn it off: their own checks are stronger, and fortified calls hide
# overflows from AddressSanitizer).
#
# Linux and other POSIX systems: position-independent code (CMake's POSITION_INDEPENDENT_CODE,
# which check_pie_supported() has found the linker to honour: executables as PIEs, the libraries
# linked into them as PIC), the programs linked as static PIEs where they are static (the kernel
# then loads them at a random address, and they still load no library; see StaticLink.cmake),
# otherwise as dynamic PIEs; a canary in every function with an array or an address taken; libc's
# checked variants of memcpy, read and the like wherever the compiler knows the buffer's size;
# probes for large stack frames; the branch protection the CPU offers (x86: Intel CET's branch and
# return tracking marks; arm64: BTI landing pads and return addresses signed with PAC); and, where
# the linker has them, relocations resolved at start-up, then made read-only (RELRO with
# BIND_NOW).
#
# Windows (MinGW-w64): the stack canary (from its static libssp), and an image the loader may place
# anywhere in the 64-bit address space (relocatable, high-entropy ASLR) with no executable data
# (DEP). MinGW-w64's headers have no checked libc variants, and CET needs a newer linker.
#
# Sets CONSOLE_CPU_HARDENING to the CPU's branch protection option taken (empty where there is
# none), which tests/hardening-check looks for in the programs, and console_link_options to the
# hardening's link options, with which StaticLink.cmake's probe is linked as the programs are.
option(CONSOLE_HARDEN
  "Harden the programs: PIE, stack protector, fortified calls, branch protection, RELRO" ON)

set(console_warnings -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion
                     -Wold-style-cast)
# The source's folder goes into no program: __FILE__, and the __builtin_FILE() that names a check's
# site (see t_check_site in console/console.h), name a file from the source's root. Emscripten's
# clang keeps those names in the module's data, where the folder would make two builds of one
# source in two places differ.
set(console_compile_options "-fmacro-prefix-map=${PROJECT_SOURCE_DIR}/=")
set(console_link_options "")
set(CONSOLE_CPU_HARDENING "")

if(CONSOLE_HARDEN)
  # At the link too: there it brings in MinGW-w64's libssp, which has the canary's checks.
  list(APPEND console_compile_options -fstack-protector-strong)
  list(APPEND console_link_options -fstack-protector-strong)
  if(WIN32)
    # PE images: no CMake property asks for these.
    list(APPEND console_link_options -Wl,--dynamicbase -Wl,--nxcompat -Wl,--high-entropy-va)
  else()
    include(CheckPIESupported)
    check_pie_supported(OUTPUT_VARIABLE pie_output LANGUAGES CXX)
    if(NOT CMAKE_CXX_LINK_PIE_SUPPORTED)
      message(WARNING "The linker makes no position-independent executables here: ${pie_output}")
    endif()
    set(CMAKE_POSITION_INDEPENDENT_CODE ON)
    # POSITION_INDEPENDENT_CODE makes the static libraries PIC, as for a shared object, whose
    # functions another object may interpose: each call of one would then stay a call, and the
    # console layer's would cost the hot path a few per cent. Hidden, as they are in a program,
    # they are called and inlined as in the PIE that they go into.
    set(CMAKE_CXX_VISIBILITY_PRESET hidden)
    set(CMAKE_VISIBILITY_INLINES_HIDDEN ON)

    include(CheckCXXCompilerFlag)
    include(CheckLinkerFlag)
    # -U first: some compilers define it already, and a second definition is an error under
    # -Werror. The checked variants need the optimizer's knowledge of sizes, so a Debug build goes
    # without.
    list(APPEND console_compile_options -fstack-clash-protection
         "$<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE>" "$<$<NOT:$<CONFIG:Debug>>:-D_FORTIFY_SOURCE=3>")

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
        list(APPEND console_compile_options ${cpu_option})
        set(CONSOLE_CPU_HARDENING ${cpu_option})
      endif()
    endif()

    # ELF linkers: GNU ld, gold, lld. Apple's ld64 has no -z.
    check_linker_flag(CXX "LINKER:-z,relro,-z,now" CONSOLE_LINKER_HAS_RELRO)
    if(CONSOLE_LINKER_HAS_RELRO)
      list(APPEND console_link_options LINKER:-z,relro LINKER:-z,now)
    endif()
  endif()
endif()

# project_options(<target>): the project's warnings and hardening for <target>.
function(project_options target)
  target_compile_options(${target} PRIVATE ${console_warnings} ${console_compile_options})
  target_link_options(${target} PRIVATE ${console_link_options})
endfunction()
