// SPDX-License-Identifier: MIT
// cp866run [--] <program> [<argument>...]: the program's CP866 text converted for the terminal it
// runs at, and the keys typed converted back; see cp866run.1.in.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "cp866run/charset.h"
#include "cp866run/converter.h"
#include "cp866run/launcher.h"
#include "cp866run/system.h"

namespace {

constexpr const char* k_usage =
    "usage: cp866run [--] <program> [<argument>...]\n"
    "       cp866run --help | --version\n";

constexpr const char* k_help =
    "Runs the program so that the CP866 text it writes reads right at this terminal (a UTF-8\n"
    "one, most often), and the keys typed reach it as CP866. Standard streams that are not the\n"
    "terminal (a file, a pipe) reach the program as they are. Ends as the program ends.\n"
    "See cp866run(1).\n";

// --help's and --version's text on standard output, flushed: 0, or 1 where it could not be written
// (a closed standard output, a full disk), said on standard error.
int answer(const char* text) {
  if (std::fputs(text, stdout) < 0 || std::fflush(stdout) != 0) {
    std::perror("cp866run: standard output");
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  int first = 1;
  if (argc > 1 && argv[1][0] == '-') {
    if (std::strcmp(argv[1], "--help") == 0) return answer((std::string(k_usage) + k_help).c_str());
    if (std::strcmp(argv[1], "--version") == 0) {
      return answer((std::string("cp866run (console_programs) ") + CONSOLE_VERSION + "\n").c_str());
    }
    if (std::strcmp(argv[1], "--") != 0) {
      // Standard error is where a failure to write would be said: nothing is left to say it on.
      (void)std::fprintf(stderr, "cp866run: unknown option %s\n%s", argv[1], k_usage);
      return 2;
    }
    first = 2;
  }
  if (first >= argc) {
    (void)std::fputs(k_usage, stderr);  // as for an unknown option
    return 2;
  }
  char** program = argv + first;
  // A launcher's own terminal shows CP866 as it is, whatever the locale that it passes on says.
  const std::string charset = cp866run::at_launcher_terminal(STDOUT_FILENO)
                                  ? std::string("CP866")
                                  : cp866run::terminal_charset();
  if (!isatty(STDOUT_FILENO) || cp866run::is_cp866(charset.c_str())) {
    // Its words (a program not found) in the locale's character set would be converted a second
    // time on their way to the screen: on a launcher's terminal they are said in CP866.
    std::optional<cp866run::t_converter> words;
    if (cp866run::at_launcher_terminal(STDERR_FILENO)) {
      try {
        words.emplace(cp866run::t_direction::to_cp866, cp866run::terminal_charset().c_str());
        cp866run::set_words_conversion([&words](std::string_view text) {
          std::string converted;
          words->convert(text, converted);
          return converted;
        });
      } catch (const std::system_error&) {
        // No conversion from the locale's set: the words go as they are.
      }
    }
    return cp866run::exec_program(program);
  }
  if (!cp866run::has_cyrillic(charset.c_str())) {
    // As for an unknown option: nothing is left to say a failure on.
    (void)std::fprintf(
        stderr,
        "cp866run: the terminal's character set (%s) has no Cyrillic letters, so the "
        "Russian text shows as '?'; a UTF-8 locale shows it (LANG=C.UTF-8, say)\n",
        charset.c_str());
  }
  return cp866run::run_on_terminal(program, charset.c_str());
}
