// SPDX-License-Identifier: MIT
// cp866run <program> [<argument>...]: the program's CP866 text converted for the terminal it runs
// at, and the keys typed converted back; see cp866run.1.in.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "cp866run/launcher.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("usage: cp866run <program> [<argument>...]\n", stderr);
    return 2;
  }
  const std::string charset = cp866run::terminal_charset();
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO) || cp866run::is_cp866(charset.c_str())) {
    return cp866run::exec_program(argv + 1);
  }
  return cp866run::run_on_terminal(argv + 1, charset.c_str());
}
