// SPDX-License-Identifier: MIT
// Starting a program so that its CP866 text reads right at the terminal it is started from.
#pragma once

#include <string>
#include <string_view>

namespace cp866run {

/// Whether iconv's name of a character set (nl_langinfo(CODESET)) is CP866's.
bool is_cp866(const char* charset);

/// The character set that a locale's name gives (`ru_RU.UTF-8@euro` gives `UTF-8`), or "" when the
/// name gives none (`C`, `POSIX`, `ru_RU`).
std::string charset_of_locale_name(std::string_view name);

/// The terminal's character set: the environment's locale as the C library takes it
/// (setlocale(LC_ALL, "") and nl_langinfo(CODESET)). Where the system lacks that locale (a UTF-8
/// terminal whose locale was never generated here, say), the set that the locale's name gives, as
/// LC_ALL, LC_CTYPE or LANG names it, the first one set; only failing that the C library's ASCII.
std::string terminal_charset();

/// Replaces the process with the program argv[0] (searched for on PATH), its arguments the rest
/// of the null-terminated argv. Returns only when that fails, having said why on standard error:
/// with 127 when there is no such program, else 126, as shells do.
int exec_program(char** argv);

/// Runs the program argv[0] on a pseudo-terminal of its own, which has the modes and the size of
/// the terminal on standard input and follows its size. The program's output reaches standard
/// output converted from CP866 to `charset`, and what is typed reaches the program converted from
/// `charset` to CP866. Meanwhile standard input is in raw mode, so that the inner terminal alone
/// echoes, edits lines and turns keys into signals; its modes are restored on every way out.
/// Returns the program's exit status, 128 + N for a program ended by signal N; a signal that ends
/// the launcher (SIGTERM, SIGHUP, SIGINT, SIGQUIT) hangs up the program and ends the launcher by
/// that signal in turn. Standard input must be a terminal. Returns 125 when the launcher cannot
/// start the program, having said why.
int run_on_terminal(char** argv, const char* charset);

}  // namespace cp866run
