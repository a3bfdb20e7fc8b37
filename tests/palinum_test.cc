// SPDX-License-Identifier: MIT
#include "palinum/palinum.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

TEST(IsPalindrome, JudgesTheDigitsOfTheMagnitude) {
  const std::pair<const char*, bool> cases[] = {
      {"0", true},           {"7", true},           {"-9", true},
      {"9", true},           {"11", true},          {"-44", true},
      {"121", true},         {"-505", true},        {"343", true},
      {"-595", true},        {"1221", true},        {"2147447412", true},
      {"10", false},         {"-10", false},        {"100", false},
      {"1000", false},       {"722", false},        {"1231", false},
      {"12", false},         {"2147483647", false}, {"-2147483648", false},
      {"-2147447412", true},
  };
  for (const auto& [text, palindrome] : cases) {
    EXPECT_EQ(palinum::is_palindrome(text), palindrome) << text;
  }
}

// The magnitude's digits reversed by arithmetic, not by text: the same answer for every value of
// up to five digits, both signs, and for the values near the ends of the range.
TEST(IsPalindrome, AgreesWithTheMagnitudeReversed) {
  const auto reversed_equal = [](std::int64_t value) {
    const std::int64_t magnitude = value < 0 ? -value : value;
    std::int64_t reversed = 0;
    for (std::int64_t rest = magnitude; rest > 0; rest /= 10) reversed = reversed * 10 + rest % 10;
    return reversed == magnitude;
  };
  std::vector<std::int64_t> values;
  for (std::int64_t value = -99999; value <= 99999; ++value) values.push_back(value);
  for (std::int64_t value = INT32_MAX - 50000; value <= INT32_MAX; ++value) {
    values.push_back(value);
    values.push_back(-value - 1);
  }
  int disagreements = 0;
  for (const std::int64_t value : values) {
    if (palinum::is_palindrome(std::to_string(value)) != reversed_equal(value) &&
        ++disagreements <= 10) {
      ADD_FAILURE() << value;
    }
  }
  EXPECT_EQ(disagreements, 0);
}

}  // namespace
