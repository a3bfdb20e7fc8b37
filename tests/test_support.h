// SPDX-License-Identifier: MIT
// What the tests share: readable bytes, files, the failure report's shape, and the three programs
// run in-process over the in-memory system. Nothing here needs GoogleTest, so the fuzzers and the
// terminal driver use it too.
#pragma once

#include <cstddef>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ascsort/ascsort.h"
#include "console/menu.h"
#include "memory_os.h"
#include "oddfirst/oddfirst.h"
#include "palinum/palinum.h"
#include "report_pattern.h"

namespace console_test {

/// Bytes as a string of hexadecimal pairs, for readable failures on CP866 output.
inline std::string hex_bytes(std::string_view bytes) {
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string text;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (!text.empty()) text += ' ';
    text += digits[byte >> 4];
    text += digits[byte & 0xF];
  }
  return text;
}

/// The whole content of a file; none when it cannot be read.
inline std::optional<std::string> read_file(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(file), {});
}

/// The Cyrillic letters of a UTF-8 text in CP866, made here rather than by the program's own
/// conversion so that the output is checked against an independent reading. Only ASCII and А to я.
inline std::string cp866(std::string_view utf8) {
  std::string out;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    if (lead < 0x80) {
      out += static_cast<char>(lead);
      continue;
    }
    const unsigned code = ((lead & 0x1Fu) << 6) | (static_cast<unsigned char>(utf8[++i]) & 0x3Fu);
    const unsigned letter = code - 0x410;  // А = 0, я = 63
    out += static_cast<char>(letter < 48 ? 0x80 + letter : 0xE0 + letter - 48);
  }
  return out;
}

// The failure report as report_pattern.h gives it, made by report_pattern.cmake, the one
// definition that the tests of every language read (CMake's golden runs, the scripts, the page's
// tests under Node and in browsers, these): @PROGRAM@ stands for the program's file name,
// @ADDRESS@ for the place of the failed check, @MESSAGE@ for the message.

/// The report of a failure whose message (with its full stop) is `message`, in the marked form
/// of the golden .err files.
inline std::string report_pattern(std::string_view message) {
  constexpr std::string_view message_mark = "@MESSAGE@";
  std::string pattern(report_pattern_text);
  pattern.replace(pattern.find(message_mark), message_mark.size(), message);
  return pattern;
}

/// Whether `actual` is the report `pattern` gives for the program named `program`.
inline bool report_matches(std::string_view pattern, std::string_view actual,
                           std::string_view program) {
  constexpr std::string_view program_mark = "@PROGRAM@";
  constexpr std::string_view address_mark = "@ADDRESS@";
  while (!pattern.empty()) {
    if (pattern.starts_with(program_mark)) {
      if (!actual.starts_with(program)) return false;
      pattern.remove_prefix(program_mark.size());
      actual.remove_prefix(program.size());
    } else if (pattern.starts_with(address_mark)) {
      if (actual.size() < report_address_length) return false;
      for (const char c : actual.substr(0, report_address_length)) {
        if (report_address_digits.find(c) == std::string_view::npos) return false;
      }
      pattern.remove_prefix(address_mark.size());
      actual.remove_prefix(report_address_length);
    } else {
      if (actual.empty() || actual.front() != pattern.front()) return false;
      pattern.remove_prefix(1);
      actual.remove_prefix(1);
    }
  }
  return actual.empty();
}

/// Whether `err` is exactly the three-line report of `program` with `message` ("I/O error 28.").
inline bool is_report(std::string_view err, std::string_view program, std::string_view message) {
  return report_matches(report_pattern(message), err, program);
}

/// The address field of a report; empty when `err` holds none.
inline std::string report_address(std::string_view err) {
  // What stands between the program's name and the address (" at ").
  constexpr std::string_view program_mark = "@PROGRAM@";
  const std::size_t name = report_pattern_text.find(program_mark) + program_mark.size();
  const std::string_view between =
      report_pattern_text.substr(name, report_pattern_text.find("@ADDRESS@") - name);
  const std::size_t at = err.find(between);
  return at == std::string_view::npos
             ? std::string()
             : std::string(err.substr(at + between.size(), report_address_length));
}

/// The three programs, to run in-process.
struct t_program_entry {
  const char* name;
  void (*main_sequence)();
};

inline constexpr t_program_entry program_entries[] = {
    {"oddfirst", oddfirst::run_oddfirst},
    {"ascsort", ascsort::run_ascsort},
    {"palinum", palinum::run_palinum},
};

/// The programs' globals as a fresh process has them.
inline void reset_programs() {
  oddfirst::matrix = {};
  oddfirst::rows = 0;
  oddfirst::cols = 0;
  ascsort::array_a = {};
  palinum::numbers = {};
  console::seed = 0;
}

/// Runs a program's main sequence over `os` from the state of a fresh process; gives the exit
/// code.
inline int run_program(t_memory_os& os, const t_program_entry& program) {
  os.name = program.name;
  reset_programs();
  return run(os, program.main_sequence);
}

/// The write calls of a run, each as the bytes it wrote.
inline std::vector<std::string> written_chunks(const t_memory_os& os) {
  std::vector<std::string> chunks;
  std::size_t at = 0;
  for (const std::size_t size : os.write_sizes) {
    chunks.push_back(os.out.substr(at, size));
    at += size;
  }
  return chunks;
}

}  // namespace console_test
