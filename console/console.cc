// SPDX-License-Identifier: MIT
#include "console/console.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "console/number.h"

namespace console {
namespace {

constexpr std::size_t block_size = 128;
constexpr char end_of_input_mark = 0x1A;

enum class t_output_state { unopened, character_device, other, unopenable };

// Everything the layer owns for one process: the output buffer, the input position and the
// pending failure.
struct t_console {
  os_interface* os = nullptr;

  t_output_state output = t_output_state::unopened;
  bool output_ready = false;  // opened, and not unopenable
  char out[block_size] = {};
  std::size_t out_length = 0;

  bool input_opened = false;
  bool input_openable = false;
  bool input_ended = false;     // the end of the data or a 0x1A was met: every later read ends
  bool mark_in_buffer = false;  // the buffered data stops at a 0x1A
  char in[block_size] = {};
  std::size_t in_position = 0;
  std::size_t in_length = 0;
  bool last_token_found = false;

  t_failure pending;
};

t_console state;

void leave_os_failure(int error) { state.pending = {error, true}; }

// Writes what the buffer holds; a refusal leaves the system's error number pending and the
// remaining bytes are dropped. A short write is continued until the system refuses.
void write_buffer() {
  std::size_t done = 0;
  while (done < state.out_length) {
    const t_io_result result = state.os->write_output(state.out + done, state.out_length - done);
    if (result.error != 0) {
      leave_os_failure(result.error);
      break;
    }
    done += result.bytes;
  }
  state.out_length = 0;
}

// Standard output is opened by the first output operation; false when it cannot be.
bool output_open() {
  if (state.output == t_output_state::unopened) {
    switch (state.os->output_kind()) {
      case t_stream_kind::character_device:
        state.output = t_output_state::character_device;
        break;
      case t_stream_kind::other:
        state.output = t_output_state::other;
        break;
      case t_stream_kind::unopenable:
        state.output = t_output_state::unopenable;
        break;
    }
  }
  if (state.output == t_output_state::unopenable) {
    detail::leave_failure(105);
    return false;
  }
  state.output_ready = true;
  return true;
}

// Whether the buffer takes `count` more bytes without filling up (a full one is written at once).
bool room_for(std::size_t count) {
  return state.output_ready && count < block_size - state.out_length;
}

// append when the output is not open yet or the bytes fill the buffer.
[[gnu::noinline]] void append_in_blocks(const char* bytes, std::size_t count) {
  if (!output_open()) return;
  while (count > 0) {
    const std::size_t room = block_size - state.out_length;
    const std::size_t part = count < room ? count : room;
    std::memcpy(state.out + state.out_length, bytes, part);
    state.out_length += part;
    bytes += part;
    count -= part;
    if (state.out_length == block_size) write_buffer();
  }
}

// Every write goes through here, so the common case, an open output with room for all the bytes,
// is small enough to inline.
inline void append(const char* bytes, std::size_t count) {
  if (!room_for(count)) {
    append_in_blocks(bytes, count);
    return;
  }
  std::memcpy(state.out + state.out_length, bytes, count);
  state.out_length += count;
}

// Refills the input buffer; false at the end of the input or when the read failed.
bool fill_input() {
  if (state.input_ended) return false;
  if (!state.input_opened) {
    state.input_opened = true;
    state.input_openable = state.os->input_openable();
  }
  if (!state.input_openable) {
    detail::leave_failure(104);
    return false;
  }
  const t_io_result result = state.os->read_input(state.in, block_size);
  if (result.error != 0) {
    leave_os_failure(result.error);
    return false;
  }
  if (result.bytes == 0) {
    state.input_ended = true;
    return false;
  }
  const void* mark = std::memchr(state.in, end_of_input_mark, result.bytes);
  state.in_position = 0;
  state.in_length =
      mark ? static_cast<std::size_t>(static_cast<const char*>(mark) - state.in) : result.bytes;
  state.mark_in_buffer = mark != nullptr;
  return true;
}

// peek_input once the buffered bytes are used up.
[[gnu::noinline]] int peek_next_block() {
  while (state.in_position == state.in_length) {
    if (state.mark_in_buffer) state.input_ended = true;
    if (!fill_input()) return -1;
  }
  return static_cast<unsigned char>(state.in[state.in_position]);
}

// The next input byte (0..255), or -1 at the end of the input or after a failed read. It runs for
// every byte read, so the common case, a byte in the buffer, is small enough to inline.
inline int peek_input() {
  if (state.in_position < state.in_length) {
    return static_cast<unsigned char>(state.in[state.in_position]);
  }
  return peek_next_block();
}

void flush_buffer() {
  if (state.output != t_output_state::unopened && state.output != t_output_state::unopenable &&
      state.out_length > 0) {
    write_buffer();
  }
}

std::uint32_t image_offset(const void* code_address) {
  return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(code_address) -
                                    state.os->image_base());
}

// The end of the process; an exit_process that came back would be a broken system layer.
[[noreturn]] void end_process(os_interface& os, int code) {
  os.exit_process(code);
  std::abort();
}

void start(os_interface& os) {
  state = t_console{};
  state.os = &os;
}

}  // namespace

t_console_text::t_console_text(std::string_view message) : size_(message.size()) {
  if (size_ <= inline_room) {
    data_ = inline_;
  } else {
    long_.resize(size_);
    data_ = long_.data();
  }
  // Stores through a char pointer may change any member, so the loop works on local copies that
  // need no reloading for every byte.
  const char* const from = message.data();
  char* const to = data_;
  const std::size_t size = size_;
  for (std::size_t i = 0; i < size; ++i) {
    auto byte = static_cast<unsigned char>(from[i]);
    if (byte >= 0xC0 && byte <= 0xEF) {
      byte = static_cast<unsigned char>(byte - 0x40);
    } else if (byte >= 0xF0) {
      byte = static_cast<unsigned char>(byte - 0x10);
    }
    to[i] = static_cast<char>(byte);
  }
}

t_console_text to_console_text(std::string_view message) { return t_console_text(message); }

void write_text(std::string_view text) { append(text.data(), text.size()); }

void write_int(std::int32_t value) {
  // With room for the longest number the digits go straight into the buffer.
  if (room_for(max_int_text)) {
    state.out_length += format_int(value, state.out + state.out_length);
    return;
  }
  char digits[max_int_text];
  append(digits, format_int(value, digits));
}

void write_char(char byte) { append(&byte, 1); }

void end_line() {
  write_text("\r\n");
  flush_output();
}

void flush_output() {
  if ((state.output_ready || output_open()) && state.output == t_output_state::character_device) {
    flush_buffer();
  }
}

std::int32_t read_int() {
  state.last_token_found = false;
  int c = peek_input();
  while (c >= 0 && c <= 0x20) {
    ++state.in_position;
    c = peek_input();
  }
  if (c < 0) return 0;

  char token[max_token_length];
  std::size_t length = 0;
  while (c > 0x20 && length < max_token_length) {
    token[length++] = static_cast<char>(c);
    ++state.in_position;
    c = peek_input();
  }
  state.last_token_found = true;
  const auto value = parse_number({token, length});
  if (!value) {
    detail::leave_failure(106);
    return 0;
  }
  return *value;
}

void skip_line() {
  for (int c = peek_input(); c >= 0; c = peek_input()) {
    ++state.in_position;
    if (c == '\n') return;
  }
}

void io_check() {
  if (state.pending.code == 0) return;
  const t_failure failure = state.pending;
  state.pending = {};
  throw EInOutError{failure, image_offset(__builtin_return_address(0))};
}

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
  try {
    main_sequence();
    // Normal end. A final block the system refuses is reported like any refused write: the
    // program must not claim success for output that never arrived.
    flush_buffer();
    io_check();
  } catch (const EInOutError& error) {
    flush_buffer();
    os.write_report(failure_report(error, os.program_name(), os));
    end_process(os, 1);
  }
  end_process(os, 0);
}

void run_program(int argc, char** argv, void (*main_sequence)()) {
  run_program(native_os(argc, argv), main_sequence);
}

namespace detail {

void leave_failure(int code) { state.pending = {code, false}; }

bool last_read_found_token() { return state.last_token_found; }

}  // namespace detail

}  // namespace console
