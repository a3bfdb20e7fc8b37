// SPDX-License-Identifier: MIT
// Starting a program so that its CP866 text reads right at the terminal it is started from.
#pragma once

#include <termios.h>

#include <string>
#include <string_view>

namespace cp866run {

/// Whether iconv's name of a character set (nl_langinfo(CODESET)) is CP866's.
bool is_cp866(const char* charset);

/// Whether a character set has Cyrillic letters: false for ASCII or Latin-1, whose terminal shows
/// every Russian letter as '?'. True for a set that the launcher cannot convert to at all, which it
/// reports in its own words.
bool has_cyrillic(const char* charset);

/// The character set that a locale's name gives (`ru_RU.UTF-8@euro` gives `UTF-8`), or "" when the
/// name gives none (`C`, `POSIX`, `ru_RU`).
std::string charset_of_locale_name(std::string_view name);

/// The terminal's character set: the environment's locale as the C library takes it
/// (setlocale(LC_ALL, "") and nl_langinfo(CODESET)). Where the system lacks that locale (a UTF-8
/// terminal whose locale was never generated here, say), the set that the locale's name gives, as
/// LC_ALL, LC_CTYPE or LANG names it, the first one set; only failing that the C library's ASCII.
std::string terminal_charset();

/// The modes of the program's terminal, made from those of the terminal the launcher runs at: the
/// same, but for what assumes that terminal's character set. The inner terminal's bytes are CP866,
/// a character a byte and all eight bits of it, so its line discipline must not take them for
/// UTF-8 (IUTF8: Backspace would erase a letter and the byte before it) nor strip the eighth bit.
termios inner_modes(const termios& outer);

/// Replaces the process with the program argv[0] (searched for on PATH), its arguments the rest
/// of the null-terminated argv. Returns only when that fails, having said why on standard error:
/// with 127 when there is no such program, else 126, as shells do.
int exec_program(char** argv);

/// Runs the program argv[0] on a pseudo-terminal of its own, whose modes are inner_modes() of the
/// terminal on standard output and which follows its size. Of the program's standard streams, those
/// at that terminal are the pseudo-terminal; the others (a file, a pipe) are the launcher's own,
/// passed on as they are. The program's output reaches the screen converted from CP866 to
/// `charset`; where standard input is the terminal, it is put in raw mode (restored on every way
/// out) and what is typed reaches the program converted to CP866, the inner terminal alone echoing,
/// editing lines and turning keys into signals.
///
/// Ends as the program ends: returns its exit status, or ends the launcher by the signal that ended
/// the program, the terminal restored first; a signal sent by a key typed (Ctrl+C, Ctrl+\) goes to
/// the launcher's whole process group, as the terminal would have sent it. A program stopped
/// (Ctrl+Z) stops that process group too. A signal that ends the launcher (SIGTERM, SIGHUP, SIGINT,
/// SIGQUIT) hangs up the program and ends the launcher by that signal in turn; a terminal that goes
/// away hangs up the program, and the launcher ends once the program has. Returns 125 when the
/// launcher cannot start the program, having said why. Standard output must be a terminal.
int run_on_terminal(char** argv, const char* charset);

}  // namespace cp866run
