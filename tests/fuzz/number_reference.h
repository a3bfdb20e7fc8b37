// SPDX-License-Identifier: MIT
// A second reading of the number grammar, kept deliberately plain so that it can be checked by
// eye against the rules: digit by digit, no library conversions, no shared code with the console
// layer. The fuzzers and their corpus replay hold the layer's reader to it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace number_reference {

inline int digit_value(char c, int base) {
  int value = -1;
  if (c >= '0' && c <= '9') value = c - '0';
  if (c >= 'a' && c <= 'f') value = c - 'a' + 10;
  if (c >= 'A' && c <= 'F') value = c - 'A' + 10;
  return value < base ? value : -1;
}

/// The value of a whole token, or nothing when it is not a number.
inline std::optional<std::int32_t> token_value(std::string_view token) {
  bool negative = false;
  if (!token.empty() && (token[0] == '+' || token[0] == '-')) {
    negative = token[0] == '-';
    token.remove_prefix(1);
  }
  int base = 10;
  for (const std::string_view prefix : {"0x", "0X", "$", "x", "X"}) {
    if (token.substr(0, prefix.size()) == prefix) {
      base = 16;
      token.remove_prefix(prefix.size());
      break;
    }
  }
  if (token.empty()) return std::nullopt;  // a sign or a prefix without digits

  std::uint64_t magnitude = 0;
  int significant = 0;
  for (const char c : token) {
    const int digit = digit_value(c, base);
    if (digit < 0) return std::nullopt;
    if (significant == 0 && digit == 0) continue;  // a leading zero
    ++significant;
    if (significant > (base == 16 ? 8 : 10)) return std::nullopt;
    magnitude = magnitude * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
  }

  if (base == 16) {
    // A 32-bit pattern, negated modulo 2^32 after a minus sign.
    std::uint64_t pattern = negative ? (0x100000000u - magnitude) % 0x100000000u : magnitude;
    if (pattern >= 0x80000000u)
      return static_cast<std::int32_t>(static_cast<std::int64_t>(pattern) - 0x100000000);
    return static_cast<std::int32_t>(pattern);
  }
  if (negative) {
    if (magnitude > 2147483648u) return std::nullopt;
    return static_cast<std::int32_t>(-static_cast<std::int64_t>(magnitude));
  }
  if (magnitude > 2147483647u) return std::nullopt;
  return static_cast<std::int32_t>(magnitude);
}

/// What one number statement (read a number, discard the rest of its line) gives.
struct t_answer {
  bool end_of_input = false;          // no token before the input ended: the value is 0
  std::optional<std::int32_t> value;  // nothing: not a number, and the program ends there
};

/// The number statements over `input`, one after another, up to the end of the input or the
/// first token that is not a number.
inline std::vector<t_answer> read_answers(std::string_view input) {
  // The input ends at its first 0x1A.
  input = input.substr(0, input.find('\x1A'));
  std::vector<t_answer> answers;
  std::size_t at = 0;
  for (;;) {
    while (at < input.size() && static_cast<unsigned char>(input[at]) <= 0x20) ++at;
    if (at == input.size()) {
      answers.push_back({true, 0});
      return answers;
    }
    std::size_t length = 0;
    while (at + length < input.size() && length < 32 &&
           static_cast<unsigned char>(input[at + length]) > 0x20) {
      ++length;
    }
    answers.push_back({false, token_value(input.substr(at, length))});
    if (!answers.back().value) return answers;
    at += length;
    // The rest of the line, its LF included.
    while (at < input.size() && input[at] != '\n') ++at;
    if (at < input.size()) ++at;
  }
}

}  // namespace number_reference
