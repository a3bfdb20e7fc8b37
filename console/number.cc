// SPDX-License-Identifier: MIT
#include "console/number.h"

#include <charconv>

namespace console {
namespace {

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Strips a hexadecimal prefix; false when the text has none.
bool strip_hex_prefix(std::string_view& text) {
  if (!text.empty() && (text[0] == '$' || text[0] == 'x' || text[0] == 'X')) {
    text.remove_prefix(1);
    return true;
  }
  if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
    return true;
  }
  return false;
}

}  // namespace

std::optional<std::int32_t> parse_number(std::string_view token) {
  bool negative = false;
  if (!token.empty() && (token[0] == '+' || token[0] == '-')) {
    negative = token[0] == '-';
    token.remove_prefix(1);
  }

  if (strip_hex_prefix(token)) {
    if (token.empty()) return std::nullopt;
    std::uint32_t pattern = 0;
    int significant = 0;
    for (const char c : token) {
      const int digit = hex_digit(c);
      if (digit < 0) return std::nullopt;
      if (significant > 0 || digit != 0) ++significant;
      if (significant > 8) return std::nullopt;
      pattern = (pattern << 4) | static_cast<std::uint32_t>(digit);
    }
    if (negative) pattern = 0u - pattern;
    return static_cast<std::int32_t>(pattern);
  }

  // Decimal. from_chars takes no sign of its own here, so the magnitude is read unsigned and the
  // range checked against the sign: 2147483648 exists only as a negative value.
  if (token.empty()) return std::nullopt;
  std::uint64_t magnitude = 0;
  const char* const end = token.data() + token.size();
  const auto [stop, status] = std::from_chars(token.data(), end, magnitude);
  if (stop != end) return std::nullopt;  // a character that is not a digit, or no digit at all
  const std::uint64_t limit = negative ? 2147483648u : 2147483647u;
  if (status == std::errc::result_out_of_range || magnitude > limit) return std::nullopt;
  const auto value = static_cast<std::int64_t>(magnitude);
  return static_cast<std::int32_t>(negative ? -value : value);
}

std::size_t detail::format_any_int(std::int32_t value, char* out) {
  return static_cast<std::size_t>(std::to_chars(out, out + max_int_text, value).ptr - out);
}

}  // namespace console
