# SPDX-License-Identifier: MIT
# The programs read whatever is typed at them, so every target of the project is built hardened,
# unless CONSOLE_HARDEN is off (the sanitizer presets turn it off: their own checks are stronger,
# and fortified calls hide overflows from AddressSanitizer).
#
# Linux: position-independent code linked as a static PIE where the programs are static (the
# kernel then loads them at a random address, and they still load no library), otherwise as a
# dynamic PIE; a canary in every function with an array or an address taken; libc's checked
# variants of memcpy, read and the like wherever the compiler knows the buffer's size; probes for
# large stack frames; Intel CET's branch and return tracking marks; and relocations resolved at
# start-up, then made read-only (RELRO with BIND_NOW).
#
# Windows (MinGW-w64): the stack canary (from its static libssp), and an image the loader may place
# anywhere in the 64-bit address space (relocatable, high-entropy ASLR) with no executable data
# (DEP). MinGW-w64's headers have no checked libc variants, and CET needs a newer linker.
#
# console_static_link_option holds the options that make a program static: -static-pie (with
# packed relocations where the linker can) or -static.
option(CONSOLE_HARDEN "Harden the programs: PIE, stack protector, fortified calls, CET, RELRO" ON)

set(console_static_link_option -static)
if(NOT CONSOLE_HARDEN)
  return()
endif()

# At the link too: there it brings in MinGW-w64's libssp, which has the canary's checks.
add_compile_options(-fstack-protector-strong)
add_link_options(-fstack-protector-strong)
if(WIN32)
  add_link_options(-Wl,--dynamicbase -Wl,--nxcompat -Wl,--high-entropy-va)
else()
  # -U first: some compilers define it already, and a second definition is an error under -Werror.
  # The checked variants need the optimizer's knowledge of sizes, so a Debug build goes without.
  add_compile_options(-fPIE -fstack-clash-protection
                      "$<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=3>")
  if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|i.86)$")
    add_compile_options(-fcf-protection=full)
  endif()
  add_link_options(-Wl,-z,relro -Wl,-z,now)
  if(CONSOLE_STATIC)
    set(console_static_link_option -static-pie)
    # A static PIE relocates itself at start-up; packed relative relocations (DT_RELR) cut what
    # that costs by about 7,000 instructions a run, a tenth of a generated run's.
    include(CheckLinkerFlag)
    check_linker_flag(CXX "LINKER:-z,pack-relative-relocs" CONSOLE_LINKER_PACKS_RELOCATIONS)
    if(CONSOLE_LINKER_PACKS_RELOCATIONS)
      list(APPEND console_static_link_option "LINKER:-z,pack-relative-relocs")
    endif()
  else()
    add_link_options(-pie)
  endif()
endif()
