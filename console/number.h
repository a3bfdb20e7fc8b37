// SPDX-License-Identifier: MIT
// The number grammar of the console and the decimal form numbers are written in.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace console {

/// Longest token read_int collects; a longer one is cut here and the rest stays in the input.
inline constexpr std::size_t max_token_length = 32;

/// Reads a whole token: an optional "+" or "-", then decimal digits (the signed value within
/// int32), or one of "$", "x", "X", "0x", "0X" and one or more hexadecimal digits, at most 8 of
/// them significant (leading zeros are not), taken as a two's-complement pattern and negated
/// modulo 2^32 after a "-". Empty when it is not a number.
std::optional<std::int32_t> parse_number(std::string_view token);

/// Longest decimal text of an int32: "-2147483648".
inline constexpr std::size_t max_int_text = 11;

namespace detail {

// The decimal text of every number below 1000, the commonest ones on the console (indices,
// element numbers, 8-bit values): up to three digits, then the length in the fourth byte, so that
// one four-byte move writes any of them.
inline constexpr auto small_numbers = [] {
  std::array<std::array<char, 4>, 1000> table{};
  for (int value = 0; value < 1000; ++value) {
    auto& text = table[static_cast<std::size_t>(value)];
    const int length = value < 10 ? 1 : value < 100 ? 2 : 3;
    for (int i = length - 1, rest = value; i >= 0; --i, rest /= 10) {
      text[static_cast<std::size_t>(i)] = static_cast<char>('0' + rest % 10);
    }
    text[3] = static_cast<char>(length);
  }
  return table;
}();

std::size_t format_any_int(std::int32_t value, char* out);

}  // namespace detail

/// Whether format_int writes `value` from its table, in one four-byte move.
constexpr bool is_small_number(std::int32_t value) { return value >= 0 && value < 1000; }

/// Writes `value` in decimal into `out`, which has room for max_int_text bytes, or four for a
/// small number (bytes beyond the text may be overwritten), and gives the number of characters.
inline std::size_t format_int(std::int32_t value, char* out) {
  if (is_small_number(value)) {
    const auto& text = detail::small_numbers[static_cast<std::size_t>(value)];
    std::copy_n(text.data(), text.size(), out);  // one move, with no fortified check in a call
    return static_cast<std::size_t>(text[3]);
  }
  return detail::format_any_int(value, out);
}

}  // namespace console
