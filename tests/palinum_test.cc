// SPDX-License-Identifier: MIT
#include "palinum/palinum.h"

#include <gtest/gtest.h>

#include <string>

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
    std::string argument = text;
    EXPECT_EQ(palinum::is_palindrome(argument), palindrome) << text;
    EXPECT_EQ(argument, text) << "the caller's text is not changed";
  }
}

}  // namespace
