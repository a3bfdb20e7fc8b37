// SPDX-License-Identifier: MIT
#include "fuzz/harness.h"

#include <cstddef>
#include <cstring>
#include <limits>
#include <vector>

#include "console/console.h"
#include "console/number.h"
#include "fuzz/number_reference.h"
#include "test_support.h"

namespace fuzz_harness {
namespace {

using console_test::hex_bytes;
using console_test::t_memory_os;

std::string describe(std::optional<std::int32_t> value) {
  return value ? std::to_string(*value) : "not a number";
}

// The number statements as a program runs them, each with what read_int gave and whether it
// found a token; the run ends at the end of the input or at the check after a bad token.
struct t_statements {
  std::vector<number_reference::t_answer> answers;
  int exit_code = 0;
  std::string report;
};

// Runs the statement loop in-process over `input` and collects what each pass gave. The input's
// length picks the read size, so a given input replays the same way: an even length leaves reads
// unlimited, an odd one gives 1 to 13 bytes, e.g. 15 bytes read 1 + 15 % 13 = 3 at a time.
t_statements run_number_statements(std::string_view input) {
  static t_statements* current = nullptr;
  t_statements result;
  // The lambda below captures nothing and reaches this call's result through the static pointer,
  // so two calls must not overlap on different threads.
  current = &result;
  t_memory_os os;
  os.input = input;
  // Tokens split across reads must read as whole ones.
  os.read_chunk =
      input.size() % 2 == 0 ? std::numeric_limits<std::size_t>::max() : 1 + input.size() % 13;
  result.exit_code = console_test::run(os, [] {
    for (;;) {
      const console::t_number_read read = console::read_int();
      console::skip_line();
      // Recorded before io_check, which may end the run: the answer for a bad token must still be
      // in the list, as read_answers also adds it before stopping.
      current->answers.push_back({read.input_ended, read.value});
      console::io_check();  // a bad token ends the run here
      if (read.input_ended) return;
    }
  });
  result.report = os.err;
  return result;
}

// Compares the run with the reference, the number of statements first, so that one index is valid
// in both lists below.
std::string check_statements(std::string_view input) {
  const std::vector<number_reference::t_answer> expected = number_reference::read_answers(input);
  const t_statements actual = run_number_statements(input);
  const auto where = [input] { return "input " + hex_bytes(input) + ": "; };
  if (actual.answers.size() != expected.size()) {
    return where() + std::to_string(actual.answers.size()) + " number statements ran, expected " +
           std::to_string(expected.size());
  }
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const auto& want = expected[i];
    const auto& got = actual.answers[i];
    if (want.end_of_input != got.end_of_input) {
      return where() + "statement " + std::to_string(i) + ": end of input is " +
             (got.end_of_input ? "met" : "not met");
    }
    // The value given for a bad token is of no use; only its verdict counts.
    if (want.value && want.value != got.value) {
      return where() + "statement " + std::to_string(i) + " gave " + describe(got.value) +
             ", expected " + describe(want.value);
    }
  }
  // back() is valid because read_answers adds at least one answer before it returns, even for
  // empty input. Only the last answer can lack a value, since the reference stops there.
  const bool bad_token = !expected.back().value;
  if (actual.exit_code != (bad_token ? 1 : 0)) {
    return where() + "exit code " + std::to_string(actual.exit_code);
  }
  if (bad_token && !console_test::is_report(actual.report, "program", "Invalid numeric input.")) {
    return where() + "report " + actual.report;
  }
  return {};
}

std::string check_one_token(std::string_view token) {
  const auto actual = console::parse_number(token);
  const auto expected = number_reference::token_value(token);
  // Two empty optionals compare equal, so a token that both readers reject passes.
  if (actual == expected) return {};
  return "token " + hex_bytes(token) + ": parse_number gives " + describe(actual) + ", expected " +
         describe(expected);
}

// `prefix` followed by the hexadecimal digits of `pattern`, at least `width` of them.
std::string hex_form(std::string_view prefix, std::uint32_t pattern, int width, bool upper) {
  // `text` has room for a short prefix and eight digits, and `reversed` for the eight digits of a
  // 32-bit pattern, so `width` must not exceed 8.
  const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  char text[16];
  std::size_t length = prefix.copy(text, prefix.size());
  char reversed[8];
  int count = 0;
  // Digits come out lowest first and are then copied backwards: 0x1A with prefix "$" gives "$1A"
  // at width 1 and "$0000001A" at width 8. The body runs before the test, so a zero pattern still
  // gets one digit.
  do {
    reversed[count++] = digits[pattern & 0xF];
    pattern >>= 4;
  } while (pattern != 0 || count < width);
  while (count > 0) text[length++] = reversed[--count];
  return {text, length};
}

// Writes `value` in seven forms and reads each back. For -1 the pattern is FFFFFFFF, and the
// negated form is "-$1"; the lowest int32 has a pattern that negates to itself, giving
// "-$80000000".
std::string check_round_trip(std::int32_t value) {
  char decimal[console::max_int_text];
  const auto pattern = static_cast<std::uint32_t>(value);
  const std::string forms[] = {
      {decimal, console::format_int(value, decimal)},
      hex_form("$", pattern, 1, true),
      hex_form("x", pattern, 1, false),
      hex_form("X", pattern, 8, true),
      hex_form("0x", pattern, 8, false),
      hex_form("0X", pattern, 1, true),
      hex_form("-$", 0u - pattern, 1, true),  // the negated pattern, negated back
  };
  for (const std::string& text : forms) {
    const auto read = console::parse_number(text);
    // An empty optional differs from every value, so a rejected text is a fault too.
    if (read != value) {
      return "\"" + text + "\" reads as " + describe(read) + ", written from " +
             std::to_string(value);
    }
  }
  return {};
}

bool is_report(std::string_view err, std::string_view program) {
  return console_test::is_report(err, program, "Invalid numeric input.") ||
         console_test::is_report(err, program, "Read beyond end of file.");
}

}  // namespace

std::string check_number_reader(std::string_view bytes) {
  std::string fault = check_one_token(bytes);
  if (fault.empty()) fault = check_statements(bytes);
  if (fault.empty() && bytes.size() >= 4) {
    std::int32_t value = 0;
    // Copied rather than cast, as the bytes may not be aligned for an int32; the value follows the
    // machine's byte order.
    std::memcpy(&value, bytes.data(), sizeof value);
    fault = check_round_trip(value);
  }
  return fault;
}

std::string check_program(std::string_view bytes) {
  if (bytes.empty()) return {};
  // One byte holds three independent choices, as remainders by 3, 2 and 4. For 17: 17 % 3 = 2
  // picks the third program, 17 / 3 % 2 = 1 a console, and 17 / 6 % 4 = 2 reads of 7 bytes.
  const auto selector = static_cast<unsigned char>(bytes[0]);
  bytes.remove_prefix(1);
  const console_test::t_program_entry& program = console_test::program_entries[selector % 3];

  t_memory_os os;
  os.input = bytes;
  os.output = (selector / 3) % 2 == 1 ? console::t_stream_kind::character_device
                                      : console::t_stream_kind::other;
  static constexpr std::size_t read_chunks[] = {std::numeric_limits<std::size_t>::max(), 1, 7, 128};
  os.read_chunk = read_chunks[(selector / 6) % 4];
  const int code = console_test::run_program(os, program);

  const auto where = [&] { return std::string(program.name) + " on " + hex_bytes(bytes) + ": "; };
  if (code == 0 && !os.err.empty()) return where() + "exit code 0 with a report: " + os.err;
  if (code == 1 && !is_report(os.err, program.name)) return where() + "report " + os.err;
  if (code != 0 && code != 1) return where() + "exit code " + std::to_string(code);
  // The largest run, a typed 255 x 255 matrix whose input ends at once, writes about 2.3 MB; every
  // other byte of output answers a byte of input.
  if (os.out.size() > (4u << 20) + 256 * bytes.size()) {
    // The limit is 4 MiB plus 256 bytes for each input byte after the selector: 4,219,904 for 100
    // bytes.
    return where() + std::to_string(os.out.size()) + " bytes of output";
  }
  return {};
}

std::string check_round_trips(std::int64_t first, std::int64_t last) {
  // Both ends are included. The 64-bit counter can step past the highest int32 and end the loop,
  // where a 32-bit one would overflow.
  for (std::int64_t value = first; value <= last; ++value) {
    std::string fault = check_round_trip(static_cast<std::int32_t>(value));
    if (!fault.empty()) return fault;
  }
  return {};
}

}  // namespace fuzz_harness
