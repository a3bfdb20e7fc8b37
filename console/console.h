// SPDX-License-Identifier: MIT
// The console layer: every byte the programs show or take passes through here.
//
// Output goes through a 128-byte buffer. On a character device it is written at the end of every
// write statement (flush_output, end_line); anywhere else in full 128-byte blocks, before the
// failure report and at the normal end. Input is read in blocks of up to 128 bytes and ends at the
// end of the data or at the first 0x1A.
//
// No operation stops the program. A failed one leaves a pending failure; io_check, which ends
// every statement, turns it into an EInOutError and the failure end: the buffered output is
// written, the three-line report goes to standard error, and the process ends with exit code 1.
// Nothing in the programs catches the failure, so the failure end follows at once, with no C++
// exception on the way.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "console/message.h"
#include "console/number.h"
#include "console/os.h"

namespace console {

/// Appends console text unchanged, whatever its length.
inline void write_text(std::string_view text);

/// Appends `value` in decimal: a minus sign when negative, no leading zeros, no padding.
inline void write_int(std::int32_t value);

/// Appends one byte.
inline void write_char(char byte);

/// Ends a write statement: on a character device the buffered bytes are written now.
inline void flush_output();

/// Appends CR LF, then writes the buffer as flush_output does.
inline void end_line();

/// What read_int found.
struct t_number_read {
  std::int32_t value = 0;    ///< the number; 0 when there was none or the token was no number
  bool input_ended = false;  ///< no token came before the end of the input (or a failed read)
};

/// Reads one number. At the end of the input it gives 0 (no failure); a token that is not a
/// number leaves failure 106 pending. A refused read leaves the system's error number pending.
inline t_number_read read_int();

/// Discards input up to and including the next LF (so CR LF too, but not a lone CR). Returns at
/// once at the end of the input.
inline void skip_line();

/// Leaves failure 100, "Read beyond end of file", pending: for a statement that would otherwise
/// wait past the end of the input for ever.
void fail_read_beyond_end();

/// The place of a check in the source, fixed while compiling, that the failure report names on
/// every system. Every statement takes one as its last argument, defaulted to `{}`, so that the
/// compiler gives it the file and line of the statement's call. `{}` and not `t_check_site()`: a
/// call written out in a default argument is evaluated where the declaration is, and every
/// statement would name that one line. The upper four hexadecimal digits stand for the file's
/// name without its directory (a hash of it, the same wherever the source is and whatever the
/// compiler or its options), the lower four are the line: two checks on one line would share it.
struct t_check_site {
  std::uint32_t id = 0;

  consteval t_check_site(  // NOLINT(google-explicit-constructor): made from `{}`
      const char* file = __builtin_FILE(), std::uint32_t line = __builtin_LINE()) {
    const char* name = file;
    for (const char* c = file; *c != '\0'; ++c) {
      if (*c == '/' || *c == '\\') name = c + 1;
    }
    std::uint32_t hash = 2166136261u;  // FNV-1a
    for (const char* c = name; *c != '\0'; ++c) {
      hash = (hash ^ static_cast<unsigned char>(*c)) * 16777619u;
    }
    id = ((hash ^ (hash >> 16)) << 16) | (line & 0xFFFF);
  }
};

/// Ends every statement: a pending failure becomes an EInOutError carrying `site`, and the
/// failure end follows. Inline: the common case is one compare, and the site's id is only an
/// operand of the failure end's call, out of the way of the statements that pass.
[[gnu::always_inline]] inline void io_check(t_check_site site = {});

/// The layer's own failure codes, kept apart from the operating system's error numbers, which may
/// happen to share their values.
enum class t_layer_failure {
  read_beyond_end = 100,  ///< a question asked again and again past the end of the input
  disk_full = 101,        ///< never left by these operations
  input_unopenable = 104,
  output_unopenable = 105,
  invalid_number = 106,  ///< read_int met a token that is not a number
};

/// The report's message for a failure of the layer's own, without the full stop; empty for
/// input_unopenable and output_unopenable, reported as "I/O error <code>" like an unnamed one.
constexpr std::string_view layer_failure_message(t_layer_failure failure) {
  switch (failure) {
    case t_layer_failure::read_beyond_end:
      return "Read beyond end of file";
    case t_layer_failure::disk_full:
      return "Disk full";
    case t_layer_failure::invalid_number:
      return "Invalid numeric input";
    case t_layer_failure::input_unopenable:
    case t_layer_failure::output_unopenable:
      break;
  }
  return {};
}

/// A pending failure: a t_layer_failure's code, or an error number of the operating system.
struct t_failure {
  int code = 0;
  bool from_os = false;
};

/// What the failure report tells of a failure.
struct EInOutError {
  t_failure failure;
  std::uint32_t address = 0;  // the failed check's t_check_site id
};

/// The report's message for `failure` ("Invalid numeric input", "I/O error 32", ...), without
/// the full stop.
std::string failure_message(const t_failure& failure, t_os& os);

/// The whole three-line failure report for `error` in the program named `program`.
std::string failure_report(const EInOutError& error, std::string_view program, t_os& os);

/// Program start, the main sequence, and the normal or failure end. Never returns: ends the
/// process through `os` with exit code 0 or 1.
[[noreturn]] void run_program(t_os& os, void (*main_sequence)());

/// The entry point of the three programs on the system they were built for.
[[noreturn]] void run_program(int argc, char** argv, void (*main_sequence)());

// The read and write operations above are inline: every statement runs a few of them, and their
// common case is a copy into the output buffer or a plain number out of the input buffer. What
// that part needs of the buffers is here; everything else, leaving failures included, is
// console.cc's.
namespace detail {

inline constexpr std::size_t block_size = 128;

// Standard output and its buffer. Until the first output operation has opened it, and for good
// when it cannot be opened, it is not writable, and its buffer is then kept full (`length` at
// `full_when_not_writable`): every append takes the slow path, which opens the output or leaves
// failure 105, and the common case is one compare. Nothing reads those "held" bytes, since the
// two places that write the buffer, flush_output and the ends of the program, ask writable()
// first.
inline constexpr std::size_t full_when_not_writable = block_size;
struct t_output {
  bool opened = false;  // the first output operation has asked
  t_stream_kind kind =
      t_stream_kind::unopenable;                // what it was told; nothing can be written before
  std::size_t length = full_when_not_writable;  // the bytes held while writable
  char bytes[block_size] = {};

  bool writable() const { return kind != t_stream_kind::unopenable; }
};
extern t_output output;

// The buffer takes `count` more bytes without filling up (a full one is written at once); never
// while the output is not writable.
inline bool room_for(std::size_t count) { return count < block_size - output.length; }

// The other cases of an append: the output is not open yet or cannot be, or the bytes fill the
// buffer.
void append_in_blocks(const char* bytes, std::size_t count);
void write_int_in_blocks(std::int32_t value);

// Writes what the buffer holds and empties it.
void write_buffer();

// Standard input's buffer: the bytes of the last block read, up to a 0x1A if it holds one.
struct t_input {
  std::size_t position = 0;
  std::size_t length = 0;
  char bytes[block_size] = {};
};
extern t_input input;

// read_int's common case: up to nine decimal digits at the read position, ended by a byte in the
// buffer that ends a token, read where they stand without the general grammar. Their value, with
// the input left after them; empty for anything else.
inline std::optional<std::int32_t> buffered_digits() {
  constexpr std::size_t max_digits = 9;  // any nine digits fit int32
  const char* const start = input.bytes + input.position;
  const std::size_t available = input.length - input.position;
  std::size_t length = 0;
  std::int32_t value = 0;
  while (length < available) {
    const auto digit = static_cast<unsigned char>(start[length] - '0');
    if (digit > 9) break;
    if (length == max_digits) return std::nullopt;
    value = value * 10 + digit;
    ++length;
  }
  if (length == 0 || length == available || static_cast<unsigned char>(start[length]) > 0x20) {
    return std::nullopt;
  }
  input.position += length;
  return value;
}

// read_int past its common case: blanks to skip first, a token that is no plain decimal number,
// or one that the next block or the end of the input may continue or end.
t_number_read read_any_token();

// skip_line past its common case, a line end as the next buffered byte.
void skip_line_across_blocks();

// The pending failure; code 0 for none.
extern t_failure pending;

// The failure end: the buffered output, the report naming the check `site_id`, exit code 1.
[[noreturn, gnu::cold, gnu::noinline]] void failure_end(std::uint32_t site_id);

}  // namespace detail

[[gnu::always_inline]] inline void io_check(t_check_site site) {
  if (detail::pending.code != 0) [[unlikely]] {
    detail::failure_end(site.id);
  }
}

inline void write_text(std::string_view text) {
  if (!detail::room_for(text.size())) {
    detail::append_in_blocks(text.data(), text.size());
    return;
  }
  // std::copy_n, not memcpy: a fortified memcpy would check the room checked just above again, in
  // a call, where this copy of a size known while compiling is a few moves.
  std::copy_n(text.data(), text.size(), detail::output.bytes + detail::output.length);
  detail::output.length += text.size();
}

inline void write_int(std::int32_t value) {
  // format_int writes at most four bytes for a small value, max_int_text for any other.
  if (!detail::room_for(is_small_number(value) ? 4 : max_int_text)) {
    detail::write_int_in_blocks(value);
    return;
  }
  detail::output.length += format_int(value, detail::output.bytes + detail::output.length);
}

inline void write_char(char byte) { write_text({&byte, 1}); }

inline void flush_output() {
  // A character device is writable, so its buffer holds real bytes.
  if (detail::output.kind == t_stream_kind::character_device && detail::output.length > 0) {
    detail::write_buffer();
  }
}

inline void end_line() {
  write_text("\r\n");
  flush_output();
}

inline t_number_read read_int() {
  if (const auto value = detail::buffered_digits()) return {*value, false};
  return detail::read_any_token();
}

inline void skip_line() {
  if (detail::input.position < detail::input.length &&
      detail::input.bytes[detail::input.position] == '\n') {
    ++detail::input.position;
    return;
  }
  detail::skip_line_across_blocks();
}

}  // namespace console
