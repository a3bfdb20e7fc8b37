// SPDX-License-Identifier: MIT
// The launcher's system calls checked, and its own words: each failure said once, on the standard
// error it was started with, in the terminal's own character set.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace cp866run {

/// Where the launcher's words go: the descriptor of its standard error as it was started (the
/// terminal, or a file), which every process of the launcher's keeps, so that a word said before
/// the program starts never passes through the program's terminal and its conversion.
void set_words(int descriptor);
int words();

/// How the words are converted before they are written (none: as they are), for a launcher whose
/// words go to a launcher's own terminal, which takes CP866.
void set_words_conversion(std::function<std::string(std::string_view)> conversion);
/// Whether a line of words ends with CR LF: the terminal they go to is in raw mode.
void set_words_raw(bool raw);

/// Writes "cp866run: <what>: <strerror(error)>" as a line of words.
void say(const char* what, int error);

/// Writes "cp866run: <text>" as a line of words.
void say_line(std::string_view text);

/// A system call's result checked: false, having said what failed, when it is negative.
bool succeeded(int result, const char* what);

/// Writes all of `bytes`, waiting where the descriptor is non-blocking (EAGAIN, then poll for
/// POLLOUT) and going on after a signal; false on any other error, with errno set.
bool write_all(int descriptor, std::string_view bytes);

}  // namespace cp866run
