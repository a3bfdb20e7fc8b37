// SPDX-License-Identifier: MIT
// The number grammar of the console and the decimal form numbers are written in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace console {

/// Longest token read_int collects; a longer one is cut here and the rest stays in the input.
inline constexpr std::size_t max_token_length = 32;

/// Reads a whole token: an optional "+" or "-", then decimal digits (the signed value within
/// int32), or one of "$", "x", "X", "0x", "0X" and 1..8 significant hexadecimal digits taken as
/// a two's-complement pattern and negated modulo 2^32 after a "-". Empty when it is not a number.
std::optional<std::int32_t> parse_number(std::string_view token);

/// Longest decimal text of an int32: "-2147483648".
inline constexpr std::size_t max_int_text = 11;

/// Writes `value` in decimal into `out` and gives the number of characters.
std::size_t format_int(std::int32_t value, char* out);

}  // namespace console
