// SPDX-License-Identifier: MIT
// An operating system in memory: standard input from a string, standard output and error into
// strings, and every fault the console layer must survive on demand.
#pragma once

#include <cstddef>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/os.h"

namespace console_test {

// The double's error numbers: its own, not the host's errno values, so that the reports the tests
// expect ("I/O error 28.") are the same on every system the tests run on. They happen to be the
// Linux numbers of the same meanings.
inline constexpr int not_found_error = 2;
inline constexpr int io_error = 5;
inline constexpr int no_space_error = 28;

class memory_os final : public console::os_interface {
 public:
  /// What exit_process throws, so that a whole run can end inside a test.
  struct exited {
    int code;
  };

  // Standard input.
  std::string input;
  bool input_open = true;
  std::size_t read_chunk = std::numeric_limits<std::size_t>::max();  // a terminal gives a line
  int refuse_read_number = -1;  // this read call (counted from 0) fails with read_error
  int read_error = io_error;

  // Standard output.
  console::t_stream_kind output = console::t_stream_kind::other;
  std::size_t write_chunk = std::numeric_limits<std::size_t>::max();   // largest write accepted
  std::size_t accept_bytes = std::numeric_limits<std::size_t>::max();  // then refused
  int write_error = no_space_error;

  std::string name = "program";

  // What happened.
  std::string out;
  std::string err;
  std::vector<std::size_t> write_sizes;  // one entry per write call that wrote something
  int reads = 0;
  std::size_t read_position = 0;

  console::t_stream_kind output_kind() override { return output; }
  bool input_openable() override { return input_open; }

  console::t_io_result read_input(char* buffer, std::size_t size) override {
    if (reads++ == refuse_read_number) return {0, read_error};
    std::size_t n = input.size() - read_position;
    if (n > size) n = size;
    if (n > read_chunk) n = read_chunk;
    input.copy(buffer, n, read_position);
    read_position += n;
    return {n, 0};
  }

  console::t_io_result write_output(const char* data, std::size_t size) override {
    if (out.size() >= accept_bytes) return {0, write_error};
    std::size_t n = size;
    if (n > write_chunk) n = write_chunk;
    if (n > accept_bytes - out.size()) n = accept_bytes - out.size();
    out.append(data, n);
    write_sizes.push_back(n);
    return {n, 0};
  }

  void write_report(std::string_view report) override { err += report; }
  std::string program_name() override { return name; }

  std::string_view error_message(int error) override {
    return error == not_found_error ? "File not found" : std::string_view{};
  }

  std::uintptr_t image_base() override { return 0; }

  [[noreturn]] void exit_process(int code) override { throw exited{code}; }
};

/// Runs `body` as a program's main sequence over `os` and gives the exit code.
inline int run(memory_os& os, std::function<void()> body) {
  static std::function<void()> current;
  current = std::move(body);
  try {
    console::run_program(os, [] { current(); });
  } catch (const memory_os::exited& end) {
    return end.code;
  }
}

/// Bytes written as a string of hexadecimal pairs, for readable failures on CP866 output.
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

}  // namespace console_test
