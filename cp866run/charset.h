// SPDX-License-Identifier: MIT
// The character sets: the terminal's, as the locale names it, and the inner terminal's, CP866.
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

/// The environment variable that names the terminal a launcher runs its program on, the device's
/// path, set for the program: a terminal whose bytes are CP866 whatever the locale says.
inline constexpr const char* k_terminal_variable = "CP866RUN_TERMINAL";

/// Whether the descriptor is at the terminal that k_terminal_variable names: a launcher's own,
/// which shows CP866 as it is (a launcher started there, by a shell that a launcher runs, say).
bool at_launcher_terminal(int descriptor);

/// The modes of the program's terminal, made from those of the terminal the launcher runs at: the
/// same, but for what assumes that terminal's character set. The inner terminal's bytes are CP866,
/// a character a byte and all eight bits of it, so its line discipline must not take them for
/// UTF-8 (IUTF8: Backspace would erase a letter and the byte before it) nor strip the eighth bit.
termios inner_modes(const termios& outer);

}  // namespace cp866run
