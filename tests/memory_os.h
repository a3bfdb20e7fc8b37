// SPDX-License-Identifier: MIT
// An operating system in memory: standard input from a string, standard output and error into
// strings, and every fault the console layer must survive on demand.
#pragma once

#include <cstddef>
#include <functional>
#include <limits>
#include <optional>
#include <stdexcept>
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

/// The calls of the system that can fail.
enum class t_call {
  output_kind,     ///< refused: standard output is unopenable
  input_openable,  ///< refused: standard input cannot be opened
  read,            ///< refused with the refusal's error number
  write,           ///< refused with the refusal's error number
};

/// One refused call: the `number`-th call of its kind, counted from 1. The calls before and after
/// it succeed, so a program that went on after the failure would show it.
struct t_refusal {
  t_call call = t_call::write;
  int number = 1;
  int error = io_error;
};

class t_memory_os final : public console::t_os {
 public:
  /// What exit_process throws, so that a whole run can end inside a test.
  struct t_exited {
    int code;
  };

  // Standard input.
  std::string input;
  bool input_open = true;
  std::size_t read_chunk = std::numeric_limits<std::size_t>::max();  // largest read given
  bool read_lines = false;  // as a terminal: a read gives at most one line

  // Standard output.
  console::t_stream_kind output = console::t_stream_kind::other;
  std::size_t write_chunk = std::numeric_limits<std::size_t>::max();   // largest write accepted
  std::size_t accept_bytes = std::numeric_limits<std::size_t>::max();  // then every write refused
  int write_error = no_space_error;  // 0: a refused write takes nothing and gives no reason

  std::optional<t_refusal> refusal;

  /// Strict: every call after the first failure the double gave (a refusal, an unopenable stream,
  /// accept_bytes reached) that the failure end does not make is noted in `late_calls`. The
  /// failure end may write what the buffer still holds, less than a block, then the report, then
  /// exit. A refused write drops the buffer: on a character device, where every statement ends
  /// with its buffer written, nothing is left to write after it; elsewhere the rest of the
  /// statement's bytes are. The statement that met a refused read may still read, as its
  /// skip_line does.
  bool strict = false;

  std::string name = "program";

  // What happened.
  std::string out;
  std::string err;
  std::vector<std::size_t> write_sizes;  // one entry per write call that wrote something
  std::vector<std::size_t> read_at;      // for each read call, the size of `out` when it was made
  int reads = 0;
  int writes = 0;  // write calls, refused ones included
  std::size_t read_position = 0;
  std::string late_calls;  // strict mode: the calls that came after the failure, one a line

  console::t_stream_kind output_kind() override {
    late("output_kind", after_failure_ != t_failure_kind::none);
    if (output == console::t_stream_kind::unopenable ||
        refused(t_call::output_kind, ++output_kind_calls_)) {
      fail(t_failure_kind::output);
      return console::t_stream_kind::unopenable;
    }
    return output;
  }

  bool input_openable() override {
    late("input_openable", after_failure_ != t_failure_kind::none);
    if (!input_open || refused(t_call::input_openable, ++input_openable_calls_)) {
      fail(t_failure_kind::input);
      return false;
    }
    return true;
  }

  console::t_io_result read_input(char* buffer, std::size_t size) override {
    ++reads;
    read_at.push_back(out.size());
    late("read_input",
         after_failure_ != t_failure_kind::none &&
             (after_failure_ != t_failure_kind::read || written_after_failure_ > 0 || reported_));
    if (refused(t_call::read, reads)) {
      fail(t_failure_kind::read);
      return {0, refusal->error};
    }
    std::size_t n = input.size() - read_position;
    if (n > size) n = size;
    if (n > read_chunk) n = read_chunk;
    if (read_lines) {
      const std::size_t line_end = input.find('\n', read_position);
      if (line_end != std::string::npos && line_end + 1 - read_position < n)
        n = line_end + 1 - read_position;
    }
    input.copy(buffer, n, read_position);
    read_position += n;
    return {n, 0};
  }

  console::t_io_result write_output(const char* data, std::size_t size) override {
    ++writes;
    late("write_output", (after_failure_ == t_failure_kind::write &&
                          output == console::t_stream_kind::character_device) ||
                             after_failure_ == t_failure_kind::output || reported_ ||
                             (after_failure_ != t_failure_kind::none &&
                              written_after_failure_ + size >= buffer_size));
    if (out.size() >= accept_bytes || refused(t_call::write, writes)) {
      // A caller that writes on and on where nothing goes through would never end the test.
      if (++refused_in_a_row_ == 1000) throw std::runtime_error("1000 refused writes in a row");
      fail(t_failure_kind::write);
      return {0, out.size() >= accept_bytes ? write_error : refusal->error};
    }
    std::size_t n = size;
    if (n > write_chunk) n = write_chunk;
    if (n > accept_bytes - out.size()) n = accept_bytes - out.size();
    refused_in_a_row_ = 0;
    out.append(data, n);
    write_sizes.push_back(n);
    if (after_failure_ != t_failure_kind::none) written_after_failure_ += n;
    return {n, 0};
  }

  void write_report(std::string_view report) override {
    late("write_report", reported_);
    reported_ = true;
    err += report;
  }

  std::string program_name() override { return name; }

  std::string_view error_message(int error) override {
    return error == not_found_error ? "File not found" : std::string_view{};
  }

  [[noreturn]] void exit_process(int code) override {
    if (after_failure_ != t_failure_kind::none) late("exit_process", !reported_ || code != 1);
    throw t_exited{code};
  }

 private:
  enum class t_failure_kind { none, output, input, read, write };

  // The failure end writes at most what the 128-byte buffer held.
  static constexpr std::size_t buffer_size = 128;

  bool refused(t_call call, int number) const {
    return refusal && refusal->call == call && refusal->number == number;
  }

  void fail(t_failure_kind kind) {
    if (after_failure_ == t_failure_kind::none) after_failure_ = kind;
  }

  void late(const char* call, bool is_late) {
    if (strict && is_late) late_calls += std::string(call) + '\n';
  }

  int output_kind_calls_ = 0;
  int input_openable_calls_ = 0;
  t_failure_kind after_failure_ = t_failure_kind::none;
  std::size_t written_after_failure_ = 0;
  int refused_in_a_row_ = 0;
  bool reported_ = false;
};

/// Runs `body` as a program's main sequence over `os` and gives the exit code.
inline int run(t_memory_os& os, std::function<void()> body) {
  static std::function<void()> current;
  current = std::move(body);
  try {
    console::run_program(os, [] { current(); });
  } catch (const t_memory_os::t_exited& end) {
    return end.code;
  }
}

}  // namespace console_test
