// SPDX-License-Identifier: MIT
// The program that cmake/StaticLink.cmake links the way the programs are to be linked, then runs:
// it must start, find its pointers in data relocated (a static PIE relocates itself, and the C
// library's start-up code must know the relocations' format), and use the C++ library.
#include <cstdio>
#include <string>

namespace {

int values[4] = {1, 2, 3, 4};

}  // namespace

// Each of them needs a relative relocation at start-up in a position-independent program.
int* volatile table[4] = {&values[0], &values[1], &values[2], &values[3]};

int main() {
#ifdef CONSOLE_PROBE_FAULT_START
  return 1;  // as a program that the system cannot start
#endif
  for (int i = 0; i < 4; ++i) {
#ifdef CONSOLE_PROBE_FAULT_RELOCATIONS
    table[i] = reinterpret_cast<int*>(0x1000 + i);  // as relocations that were never applied
#endif
    if (table[i] != &values[i]) return 2;
  }
  const std::string text = "relocated " + std::to_string(values[3]);
  std::puts(text.c_str());
  return 0;
}
