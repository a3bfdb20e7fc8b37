// SPDX-License-Identifier: MIT
#include "console/number.h"

#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <string>

namespace {

using console::parse_number;

// Checks both directions of the console's number conversion against tables: parse_number from
// token to value, format_int from value to text. A token that is no number must give an empty
// optional, which keeps it apart from a valid 0.
struct t_token_case {
  const char* token;
  std::optional<std::int32_t> value;  // empty: not a number
};

constexpr std::optional<std::int32_t> invalid;

TEST(ParseNumber, FollowsTheGrammar) {
  // Decimal tokens must fit the signed range, while hexadecimal ones fill the 32-bit pattern, so
  // "$FFFFFFFF" is -1. A minus then negates that pattern: 2^32 - 0xFFFFFFFF = 1. The sign comes
  // before the prefix, hence "-$10" is valid and "$-1" is not.
  const t_token_case cases[] = {
      {"42", 42},
      {"+5", 5},
      {"-0", 0},
      {"007", 7},
      {"2147483647", INT32_MAX},
      {"-2147483648", INT32_MIN},
      {"2147483648", invalid},
      {"-2147483649", invalid},
      {"99999999999999999999999999999999", invalid},  // beyond 64 bits as well
      {"12abc", invalid},
      {"--5", invalid},
      {"+-5", invalid},
      {"-+5", invalid},
      {"-", invalid},
      {"+", invalid},
      {"", invalid},
      {"1.5", invalid},
      {"1,5", invalid},
      {"\xD0\x90", invalid},  // a Cyrillic letter
      {"$1F", 31},
      {"x1F", 31},
      {"X1F", 31},
      {"0x1f", 31},
      {"0X1F", 31},
      {"-$10", -16},
      {"+$10", 16},
      {"-0x10", -16},
      {"$FFFFFFFF", -1},
      {"$80000000", INT32_MIN},
      {"-$80000000", INT32_MIN},  // negated modulo 2^32
      {"-$FFFFFFFF", 1},
      {"$000000001", 1},  // leading zeros are not significant
      {"$00000000000000000000000F", 15},
      {"$100000000", invalid},  // nine significant digits
      {"$", invalid},
      {"0x", invalid},
      {"-$", invalid},
      {"$1G", invalid},
      {"$-1", invalid},
      {"$$1", invalid},
      {"0x0x1", invalid},
      {"00x1", invalid},
      {"x", invalid},
      {"1x", invalid},
      {"00000000000000000000000000000000", 0},
      {"00000000000000000000000000000001", 1},  // 32 characters, the longest token read
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse_number(c.token), c.value) << "token \"" << c.token << '"';
  }
}

TEST(FormatInt, WritesTheLimitsInFull) {
  const std::pair<std::int32_t, const char*> cases[] = {
      {0, "0"},
      {-1, "-1"},
      {7, "7"},
      {-10, "-10"},
      {INT32_MAX, "2147483647"},
      {INT32_MIN, "-2147483648"},
  };
  for (const auto& [value, text] : cases) {
    // The longest text, "-2147483648", takes 11 characters. The result of format_int marks where
    // the text ends, so no terminating zero is relied on.
    char out[console::max_int_text];
    EXPECT_EQ(std::string(out, console::format_int(value, out)), text);
  }
}

}  // namespace
