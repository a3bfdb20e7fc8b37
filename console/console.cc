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
}  // namespace detail

namespace {

constexpr char end_of_input_mark = 0x1A;

// Everything else the layer owns for one process: the system, the state of the input and the
// pending failure.
struct t_console {
  os_interface* os = nullptr;

  std::optional<bool> input_openable;  // asked by the first read
  bool input_ended = false;     // the end of the data or a 0x1A was met: every later read ends
  bool mark_in_buffer = false;  // the buffered data stops at a 0x1A

  t_failure pending;
};

t_console state;

void leave_failure(int code) { state.pending = {code, false}; }

void leave_os_failure(int error) { state.pending = {error, true}; }

// Refills the input buffer; false at the end of the input or when the read failed.
bool fill_input() {
  if (state.input_ended) return false;
  if (!state.input_openable) state.input_openable = state.os->input_openable();
  if (!*state.input_openable) {
    leave_failure(104);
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
    leave_failure(106);
    return {};
  }
  return {*value, false};
}

#ifndef __EMSCRIPTEN__  // the page's build is given its offsets (see io_check)
std::uint32_t image_offset(const void* code_address) {
  return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(code_address) -
                                    state.os->image_base());
}
#endif

// The end of the process; an exit_process that came back would be a broken system layer.
[[noreturn]] void end_process(os_interface& os, int code) {
  os.exit_process(code);
  std::abort();
}

// What is left in the buffer, written at either end of the program.
void write_rest() {
  if (output.writable() && output.length > 0) detail::write_buffer();
}

// The failure end: the buffered output, the report, exit code 1.
[[noreturn, gnu::cold, gnu::noinline]] void failure_end(std::uint32_t check_address) {
  const EInOutError error{state.pending, check_address};
  state.pending = {};
  write_rest();
  os_interface& os = *state.os;
  os.write_report(failure_report(error, os.program_name(), os));
  end_process(os, 1);
}

void start(os_interface& os) {
  state = t_console{};
  state.os = &os;
  input = detail::t_input{};
  output = detail::t_output{};
}

}  // namespace

namespace detail {

// A refusal leaves the system's error number pending and the remaining bytes are dropped. A
// short write is continued until the system refuses; a write that makes no progress and gives no
// reason is a refusal too (see os_interface::write_output), or this would loop for ever.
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
    leave_failure(105);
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

std::string to_console_text(std::string_view message) {
  std::string text(message);
  for (char& byte : text) byte = to_console_byte(byte);
  return text;
}

void fail_read_beyond_end() { leave_failure(100); }

#ifndef __EMSCRIPTEN__
void io_check() {
  if (state.pending.code != 0) failure_end(image_offset(__builtin_return_address(0)));
}
#else
// WebAssembly code cannot read its return address. The link's last step
// (cmake/mark-check-sites.js) makes every call of io_check a call of io_check_at that passes the
// call's own offset in the module; the exports are how it finds the two.
[[clang::export_name("console_io_check")]] void io_check() {
  if (state.pending.code != 0) failure_end(0);
}

[[clang::export_name("console_io_check_at")]] void io_check_at(std::uint32_t check_address) {
  if (state.pending.code != 0) failure_end(check_address);
}
#endif

std::string failure_message(const t_failure& failure, os_interface& os) {
  if (failure.from_os) {
    const std::string_view text = os.error_message(failure.code);
    if (!text.empty()) return std::string(text);
  } else {
    switch (failure.code) {
      case 100:
        return "Read beyond end of file";
      case 101:
        return "Disk full";
      case 106:
        return "Invalid numeric input";
      default:
        break;
    }
  }
  char digits[max_int_text];
  return "I/O error " + std::string(digits, format_int(failure.code, digits));
}

std::string failure_report(const EInOutError& error, std::string_view program, os_interface& os) {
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

void run_program(os_interface& os, void (*main_sequence)()) {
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
