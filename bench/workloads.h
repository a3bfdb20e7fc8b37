// SPDX-License-Identifier: MIT
// The work whose cost the benchmarks report: numbers read and echoed through the console layer,
// next to the same numbers read and written by std::from_chars and std::to_chars alone. The console
// runs on the in-memory system of the tests, so no system call blurs the figures; standard output
// counts as a file, as when a program's output is redirected.
//
// console_bench times these with Google Benchmark; number_cost runs each once for callgrind, which
// counts its instructions. Both see the same values and the same code.
#pragma once

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "console/statements.h"
#include "tests/memory_os.h"

namespace bench {

/// Values from 1 to 11 characters long, as a user might type them.
inline constexpr std::int32_t typed_values[] = {
    7, -42, 365, -2024, 65535, -123456, 2718281, -31415926, 9999999, 999999999, INT32_MIN, 1000};

/// `count` values taken in turn from typed_values.
inline std::vector<std::int32_t> make_values(std::size_t count) {
  std::vector<std::int32_t> values;
  for (std::size_t i = 0; i < count; ++i)
    values.push_back(typed_values[i % std::size(typed_values)]);
  return values;
}

/// The values as the user types them: one decimal number per line.
inline std::string make_typed_input(const std::vector<std::int32_t>& values) {
  std::string input;
  char digits[16];
  for (const std::int32_t value : values) {
    input.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
    input += '\n';
  }
  return input;
}

/// The tokens of a typed input, without their line ends.
inline std::vector<std::string_view> split_lines(std::string_view input) {
  std::vector<std::string_view> lines;
  while (!input.empty()) {
    const std::size_t end = input.find('\n');
    lines.push_back(input.substr(0, end));
    input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
  }
  return lines;
}

/// Reads every line of os.input as number statements, the way the ten-value entry reads a typed
/// value. Gives the sum of the values.
[[gnu::noinline]] inline std::int64_t read_with_console(console_test::t_memory_os& os,
                                                        std::size_t count) {
  os.read_position = 0;
  os.reads = 0;
  std::int64_t sum = 0;
  console_test::run(os, [&] {
    for (std::size_t i = 0; i < count; ++i) sum += console::number_statement();
  });
  return sum;
}

/// Writes every value as an array value statement, the way ascsort and palinum echo what was
/// entered. The output collects in os.out.
[[gnu::noinline]] inline void write_with_console(console_test::t_memory_os& os,
                                                 const std::vector<std::int32_t>& values) {
  os.out.clear();
  os.write_sizes.clear();
  console_test::run(os, [&] {
    for (const std::int32_t value : values) console::array_value_statement(value);
  });
}

/// The same tokens read by std::from_chars alone.
[[gnu::noinline]] inline std::int64_t read_with_from_chars(
    const std::vector<std::string_view>& tokens) {
  std::int64_t sum = 0;
  for (const std::string_view token : tokens) {
    std::int32_t value = 0;
    std::from_chars(token.data(), token.data() + token.size(), value);
    sum += value;
  }
  return sum;
}

/// The same values written by std::to_chars alone, each after a blank, into `out`, which must have
/// room for them (12 bytes a value). Gives the length written.
[[gnu::noinline]] inline std::size_t write_with_to_chars(const std::vector<std::int32_t>& values,
                                                         std::string& out) {
  char* const start = out.data();
  char* const end = start + out.size();
  char* next = start;
  for (const std::int32_t value : values) {
    *next++ = ' ';
    next = std::to_chars(next, end, value).ptr;
  }
  return static_cast<std::size_t>(next - start);
}

}  // namespace bench
