// SPDX-License-Identifier: MIT
// cp866run <program> [<argument>...]: the program's CP866 text converted for the terminal it runs
// at, and the keys typed converted back; see cp866run.1.in.
#include <langinfo.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>

#include "cp866run/launcher.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("usage: cp866run <program> [<argument>...]\n", stderr);
    return 2;
  }
  std::setlocale(LC_ALL, "");
  const char* charset = nl_langinfo(CODESET);
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO) || cp866run::is_cp866(charset)) {
    return cp866run::exec_program(argv + 1);
  }
  return cp866run::run_on_terminal(argv + 1, charset);
}
