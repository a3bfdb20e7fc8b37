// SPDX-License-Identifier: MIT
// The statements the programs are built from. Each ends with io_check; they are forced inline so
// that every statement in the programs is a check site of its own, with its own address in the
// failure report.
#pragma once

#include <cstdint>
#include <string_view>

#include "console/console.h"

namespace console {

/// A line: the message, CR LF.
[[gnu::always_inline]] inline void line_statement(std::string_view message) {
  write_text(to_console_text(message));
  end_line();
  io_check();
}

/// An empty line.
[[gnu::always_inline]] inline void empty_line_statement() {
  end_line();
  io_check();
}

/// A prompt: the message with no line end, shown before the answer is awaited.
[[gnu::always_inline]] inline void prompt_statement(std::string_view message) {
  write_text(to_console_text(message));
  flush_output();
  io_check();
}

/// A list value of the ten-value programs: one blank, then the value.
[[gnu::always_inline]] inline void blank_value_statement(std::int32_t value) {
  write_char(' ');
  write_int(value);
  flush_output();
  io_check();
}

/// A list value of a matrix row: the value, then one blank.
[[gnu::always_inline]] inline void value_blank_statement(std::int32_t value) {
  write_int(value);
  write_char(' ');
  flush_output();
  io_check();
}

/// A number: one number from its line, the rest of the line discarded.
[[gnu::always_inline]] inline std::int32_t number_statement() {
  const std::int32_t value = read_int();
  skip_line();
  io_check();
  return value;
}

/// The wait for Enter that ends every program.
[[gnu::always_inline]] inline void wait_for_enter_statement() {
  skip_line();
  io_check();
}

}  // namespace console
