// SPDX-License-Identifier: MIT
#include "console/console.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace console {

using detail::block_size;
using detail::input;
using detail::output;

namespace detail {
t_output output;
t_input input;
t_failure pending;
}  // namespace detail

namespace {

constexpr char end_of_input_mark = 0x1A;

// Everything else the layer owns for one process: the system and the state of the input.
struct t_console {
  t_os* os = nullptr;

  std::optional<bool> input_openable;  // asked by the first read
  bool input_ended = false;     // the end of the data or a 0x1A was met: every later read ends
  bool mark_in_buffer = false;  // the buffered data stops at a 0x1A
};

t_console state;

void leave_failure(t_layer_failure failure) {
  detail::pending = {static_cast<int>(failure), false};
}

void leave_os_failure(int error) { detail::pending = {error, true}; }

// Refills the input buffer; false at the end of the input or when the read failed.
bool fill_input() {
  if (state.input_ended) return false;
  if (!state.input_openable) state.input_openable = state.os->input_openable();
  if (!*state.input_openable) {
    leave_failure(t_layer_failure::input_unopenable);
    return false;
  }
  const t_io_result result = state.os->read_input(input.bytes, block_size);
  if (result.error != 0) {
    leave_os_failure(result.error);
    return false;
  }
  if (result.bytes == 0) {
    state.input_ended = true;
    return false;
  }
  const void* mark = std::memchr(input.bytes, end_of_input_mark, result.bytes);
  input.position = 0;
  input.length =
      mark ? static_cast<std::size_t>(static_cast<const char*>(mark) - input.bytes) : result.bytes;
  state.mark_in_buffer = mark != nullptr;
  return true;
}

// peek_input once the buffered bytes are used up.
[[gnu::noinline]] int peek_next_block() {
  while (input.position == input.length) {
    if (state.mark_in_buffer) state.input_ended = true;
    if (!fill_input()) return -1;
  }
  return static_cast<unsigned char>(input.bytes[input.position]);
}

// The next input byte (0..255), or -1 at the end of the input or after a failed read. It runs for
// every byte read, so the common case, a byte in the buffer, is small enough to inline.
inline int peek_input() {
  if (input.position < input.length) {
    return static_cast<unsigned char>(input.bytes[input.position]);
  }
  return peek_next_block();
}

t_number_read parsed(std::string_view token) {
  const auto value = parse_number(token);
  if (!value) {
    leave_failure(t_layer_failure::invalid_number);
    return {};
  }
  return {*value, false};
}

// The end of the process; an exit_process that came back would be a broken system layer.
[[noreturn]] void end_process(t_os& os, int code) {
  os.exit_process(code);
  std::abort();
}

// What is left in the buffer, written at either end of the program.
void write_rest() {
  if (output.writable() && output.length > 0) detail::write_buffer();
}

void start(t_os& os) {
  state = t_console{};
  state.os = &os;
  detail::pending = {};
  input = detail::t_input{};
  output = detail::t_output{};
}

}  // namespace

namespace detail {

void failure_end(std::uint32_t site_id) {
  const EInOutError error{pending, site_id};
  pending = {};
  write_rest();
  t_os& os = *state.os;
  os.write_report(failure_report(error, os.program_name(), os));
  end_process(os, 1);
}

// A refusal leaves the system's error number pending and the remaining bytes are dropped. A
// short write is continued until the system refuses; a write that makes no progress and gives no
// reason is a refusal too (see t_os::write_output), or this would loop for ever.
void write_buffer() {
  std::size_t done = 0;
  while (done < output.length) {
    const t_io_result result = state.os->write_output(output.bytes + done, output.length - done);
    if (result.error != 0 || result.bytes == 0) {
      leave_os_failure(result.error != 0 ? result.error : no_progress_error);
      break;
    }
    done += result.bytes;
  }
  output.length = 0;
}

void append_in_blocks(const char* bytes, std::size_t count) {
  if (!output.opened) {
    output.opened = true;
    output.kind = state.os->output_kind();
    if (output.writable()) output.length = 0;  // the buffer empty, no longer kept full
  }
  if (!output.writable()) {
    leave_failure(t_layer_failure::output_unopenable);
    return;
  }
  while (count > 0) {
    const std::size_t room = block_size - output.length;
    const std::size_t part = count < room ? count : room;
    std::memcpy(output.bytes + output.length, bytes, part);
    output.length += part;
    bytes += part;
    count -= part;
    if (output.length == block_size) write_buffer();
  }
}

void write_int_in_blocks(std::int32_t value) {
  char digits[max_int_text];
  append_in_blocks(digits, format_int(value, digits));
}

t_number_read read_any_token() {
  int c = peek_input();
  while (c >= 0 && c <= 0x20) {
    ++input.position;
    c = peek_input();
  }
  if (c < 0) return {0, true};

  char token[max_token_length];
  std::size_t length = 0;
  while (c > 0x20 && length < max_token_length) {
    token[length++] = static_cast<char>(c);
    ++input.position;
    c = peek_input();
  }
  return parsed({token, length});
}

void skip_line_across_blocks() {
  for (int c = peek_input(); c >= 0; c = peek_input()) {
    ++input.position;
    if (c == '\n') return;
  }
}

}  // namespace detail

void fail_read_beyond_end() { leave_failure(t_layer_failure::read_beyond_end); }

std::string failure_message(const t_failure& failure, t_os& os) {
  const std::string_view text =
      failure.from_os ? os.error_message(failure.code)
                      : layer_failure_message(static_cast<t_layer_failure>(failure.code));
  if (!text.empty()) return std::string(text);
  char digits[max_int_text];
  return "I/O error " + std::string(digits, format_int(failure.code, digits));
}

std::string failure_report(const EInOutError& error, std::string_view program, t_os& os) {
  static constexpr char hex[] = "0123456789ABCDEF";
  char address[8];
  for (int i = 0; i < 8; ++i) address[i] = hex[(error.address >> (28 - 4 * i)) & 0xF];

  std::string message = failure_message(error.failure, os);
  if (!message.empty() && message.back() != '.') message += '.';

  std::string report = "Exception EInOutError in module ";
  report += program;
  report += " at ";
  report.append(address, sizeof address);
  report += ".\r\n";
  report += message;
  report += "\r\n\r\n";
  return report;
}

void run_program(t_os& os, void (*main_sequence)()) {
  start(os);
  main_sequence();
  // Normal end. A final block the system refuses is reported like any refused write: the program
  // must not claim success for output that never arrived.
  write_rest();
  io_check();
  end_process(os, 0);
}

void run_program(int argc, char** argv, void (*main_sequence)()) {
  run_program(native_os(argc, argv), main_sequence);
}

}  // namespace console
