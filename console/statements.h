// SPDX-License-Identifier: MIT
// The statements the programs are built from, every one of them, and nowhere else. Each ends with
// io_check, and takes the site of its call as its last, default argument (see t_check_site), so
// that every statement in the programs is a check site of its own, with its own id in the failure
// report: a program never gives it. They are forced inline, as io_check is: the common case of a
// statement is a few moves into or out of a buffer and one compare.
#pragma once

#include <cstdint>

#include "console/console.h"
#include "console/message.h"

namespace console {

/// A line: the message, CR LF.
[[gnu::always_inline]] inline void line_statement(t_console_text message, t_check_site site = {}) {
  write_text(message.bytes());
  end_line();
  io_check(site);
}

/// An empty line.
[[gnu::always_inline]] inline void empty_line_statement(t_check_site site = {}) {
  end_line();
  io_check(site);
}

/// A text with a number: the message, the number, CR LF.
[[gnu::always_inline]] inline void text_with_number_statement(t_console_text message,
                                                              std::int32_t number,
                                                              t_check_site site = {}) {
  write_text(message.bytes());
  write_int(number);
  end_line();
  io_check(site);
}

/// A prompt: the message with no line end, shown before the answer is awaited.
[[gnu::always_inline]] inline void prompt_statement(t_console_text message,
                                                    t_check_site site = {}) {
  write_text(message.bytes());
  flush_output();
  io_check(site);
}

/// A prompt that begins with a number: "3-й элемент массива:".
[[gnu::always_inline]] inline void prompt_statement(std::int32_t number, t_console_text message,
                                                    t_check_site site = {}) {
  write_int(number);
  write_text(message.bytes());
  flush_output();
  io_check(site);
}

/// A prompt that begins with two numbers, written with nothing between them: "01i,j-й ...".
[[gnu::always_inline]] inline void prompt_statement(std::int32_t first, std::int32_t second,
                                                    t_console_text message,
                                                    t_check_site site = {}) {
  write_int(first);
  write_int(second);
  write_text(message.bytes());
  flush_output();
  io_check(site);
}

/// A list value of the ten-value programs: one blank, then the value.
[[gnu::always_inline]] inline void array_value_statement(std::int32_t value,
                                                         t_check_site site = {}) {
  write_char(' ');
  write_int(value);
  flush_output();
  io_check(site);
}

/// A list value of a matrix row: the value, then one blank.
[[gnu::always_inline]] inline void matrix_value_statement(std::int32_t value,
                                                          t_check_site site = {}) {
  write_int(value);
  write_char(' ');
  flush_output();
  io_check(site);
}

/// A number: one number from its line, the rest of the line discarded. 0 at the end of the input.
[[gnu::always_inline]] inline std::int32_t number_statement(t_check_site site = {}) {
  const std::int32_t value = read_int().value;
  skip_line();
  io_check(site);
  return value;
}

/// A number statement that also tells whether the input had ended before a number came, for a
/// question that is asked again until it is answered.
[[gnu::always_inline]] inline t_number_read number_or_end_statement(t_check_site site = {}) {
  const t_number_read answer = read_int();
  skip_line();
  io_check(site);
  return answer;
}

/// Ends the program with "Read beyond end of file": for a question asked again and again past
/// the end of the input, which would otherwise never end.
[[gnu::always_inline]] inline void read_beyond_end_statement(t_check_site site = {}) {
  fail_read_beyond_end();
  io_check(site);
}

/// The wait for Enter that ends every program.
[[gnu::always_inline]] inline void wait_for_enter_statement(t_check_site site = {}) {
  skip_line();
  io_check(site);
}

}  // namespace console
