// SPDX-License-Identifier: MIT
// The console layer: every byte the programs show or take passes through here.
//
// Output goes through a 128-byte buffer. On a character device it is written at the end of every
// write statement (flush_output, end_line); anywhere else in full 128-byte blocks, before the
// failure report and at the normal end. Input is read in blocks of up to 128 bytes and ends at the
// end of the data or at the first 0x1A.
//
// No operation stops the program. A failed one leaves a pending failure; io_check, which ends
// every statement, turns it into an EInOutError that nothing in the programs catches:
// run_program writes the buffered output, the three-line report to standard error, and ends the
// process with exit code 1.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "console/os.h"

namespace console {

/// Console text: bytes as they go to standard output, Cyrillic letters in CP866. Messages are
/// short, so the bytes live in the object itself unless they outgrow its inline room.
class t_console_text {
 public:
  /// The console text of a Windows-1251 message; see to_console_text.
  explicit t_console_text(std::string_view message);
  t_console_text(const t_console_text&) = delete;
  t_console_text& operator=(const t_console_text&) = delete;

  // Used wherever text is taken as a view, so the conversion is implicit.
  operator std::string_view() const { return {data_, size_}; }  // NOLINT

 private:
  static constexpr std::size_t inline_room = 96;
  char inline_[inline_room];
  std::string long_;
  char* data_;
  std::size_t size_;
};

/// Turns a Windows-1251 message into CP866 console text: 0xC0..0xEF lose 0x40, 0xF0..0xFF lose
/// 0x10, every other byte (ASCII, Ё, ё) stays. The argument is not changed.
t_console_text to_console_text(std::string_view message);

/// Appends console text unchanged, whatever its length.
void write_text(std::string_view text);

/// Appends `value` in decimal: a minus sign when negative, no leading zeros, no padding.
void write_int(std::int32_t value);

/// Appends one byte.
void write_char(char byte);

/// Appends CR LF, then writes the buffer as flush_output does.
void end_line();

/// Ends a write statement: on a character device the buffered bytes are written now.
void flush_output();

/// Reads one number. Gives 0 at the end of the input (no failure); a token that is not a number
/// leaves failure 106 pending. A refused read leaves the system's error number pending.
std::int32_t read_int();

/// Discards input up to and including the next LF (so CR LF too, but not a lone CR). Returns at
/// once at the end of the input.
void skip_line();

/// Ends every statement: a pending failure becomes an EInOutError carrying the address of this
/// call, and the pending failure is cleared.
[[gnu::noinline]] void io_check();

/// A pending failure: the layer's own codes (100, 101, 104, 105, 106) are kept apart from the
/// operating system's error numbers, which may happen to share their values.
struct t_failure {
  int code = 0;
  bool from_os = false;
};

/// The failure object io_check makes of a pending failure.
struct EInOutError {
  t_failure failure;
  std::uint32_t address = 0;  // offset of the failed check from the start of the program image
};

/// The report's message for `failure` ("Invalid numeric input", "I/O error 32", ...), without
/// the full stop.
std::string failure_message(const t_failure& failure, os_interface& os);

/// The whole three-line failure report for `error` in the program named `program`.
std::string failure_report(const EInOutError& error, std::string_view program, os_interface& os);

/// Program start, the main sequence, and the normal or failure end. Never returns: ends the
/// process through `os` with exit code 0 or 1.
[[noreturn]] void run_program(os_interface& os, void (*main_sequence)());

/// The entry point of the three programs on the system they were built for.
[[noreturn]] void run_program(int argc, char** argv, void (*main_sequence)());

namespace detail {

/// Leaves one of the layer's own failure codes pending.
void leave_failure(int code);

/// Whether the last read_int found a token before the input ended (or a read failed).
bool last_read_found_token();

}  // namespace detail

}  // namespace console
