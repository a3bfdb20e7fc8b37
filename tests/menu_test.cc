// SPDX-License-Identifier: MIT
#include "console/menu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "test_support.h"

namespace {

using namespace console;
using console_test::is_report;
using console_test::run;
using console_test::t_memory_os;

// Pins random_below to fixed sequences and drives ask_input_mode through whole program runs in
// memory. draws sets the shared seed back to 0 first, so its result does not depend on the tests
// before it. run_menu feeds one string as standard input and gathers what the run left behind,
// which the AskInputMode tests compare with the passes they expect.
std::vector<std::uint32_t> draws(std::uint32_t bound, int count) {
  seed = 0;
  std::vector<std::uint32_t> values;
  for (int i = 0; i < count; ++i) values.push_back(random_below(bound));
  return values;
}

TEST(RandomBelow, DrawsTheSameSequenceFromSeedZero) {
  EXPECT_EQ(draws(2000, 12), (std::vector<std::uint32_t>{0, 62, 1722, 405, 545, 1343, 637, 323, 744,
                                                         851, 164, 949}));
  // Each value is the one above scaled by 50 / 2000 and rounded down: 62 gives 1, 1722 gives 43. A
  // remainder would give 12 for 62.
  EXPECT_EQ(draws(50, 12),
            (std::vector<std::uint32_t>{0, 1, 43, 10, 13, 33, 15, 8, 18, 21, 4, 23}));
}

TEST(RandomBelow, StaysBelowTheBound) {
  seed = 0xFFFFFFFEu;  // seeds near the top wrap around
  for (int i = 0; i < 1000; ++i) EXPECT_LT(random_below(3), 3u);
  EXPECT_EQ(draws(1, 5), (std::vector<std::uint32_t>{0, 0, 0, 0, 0}));
}

struct t_menu_run {
  int exit_code;
  int choice;
  int passes;  // how many times the menu was shown
  int after;   // how many times after_choice ran
  std::string err;
};

t_menu_run run_menu(const std::string& input) {
  t_memory_os os;
  os.input = input;
  // Static, so the lambdas reach them without a capture. They outlive the call and must be set
  // again for each run; choice stays -1 if the program ends before ask_input_mode returns.
  static int choice;
  static int after;
  choice = -1;
  after = 0;
  const int code = run(os, [] { choice = ask_input_mode("Menu", [] { ++after; }); });
  int passes = 0;
  for (std::size_t at = os.out.find("Menu\r\n"); at != std::string::npos;
       at = os.out.find("Menu\r\n", at + 1)) {
    ++passes;
  }
  return {code, choice, passes, after, os.err};
}

// 258 is 0x102 and gives 2; -255 is 0xFFFFFF01 and gives 1; 256 gives 0, so the menu is shown
// again.
TEST(AskInputMode, TakesTheLowEightBitsOfTheAnswer) {
  const struct {
    const char* input;
    int choice;
    int passes;
  } cases[] = {
      {"1\n", 1, 1},       {"2\n", 2, 1},
      {"257\n", 1, 1},     {"513\n", 1, 1},
      {"258\n", 2, 1},     {"-255\n", 1, 1},
      {"-254\n", 2, 1},    {"0\n3\n256\n2\n", 2, 4},
      {"-1\n1\n", 1, 2},   {"1 and more\n", 1, 1},
      {"\n\n  2\n", 2, 1}, {"129\n130\n2\n", 2, 3},  // bit 7 is kept: 129 is no 1, 130 no 2
  };
  for (const auto& c : cases) {
    const t_menu_run result = run_menu(c.input);
    EXPECT_EQ(result.exit_code, 0) << c.input;
    EXPECT_EQ(result.choice, c.choice) << c.input;
    EXPECT_EQ(result.passes, c.passes) << c.input;
    EXPECT_EQ(result.after, c.passes) << "after_choice runs in every pass: " << c.input;
  }
}

TEST(AskInputMode, EndOfInputEndsTheMenuAfterThatPass) {
  // The unfinished line "3" still counts as an answer: it is invalid, and the second pass meets
  // the end.
  const std::pair<const char*, int> cases[] = {{"", 1}, {"7\n", 2}, {"0\n0\n0\n", 4}, {"3", 2}};
  for (const auto& [input, passes] : cases) {
    const t_menu_run result = run_menu(input);
    EXPECT_EQ(result.exit_code, 1) << input;
    EXPECT_EQ(result.passes, passes) << input;
    EXPECT_EQ(result.after, passes) << "the last pass runs to its end: " << input;
    EXPECT_TRUE(is_report(result.err, "program", "Read beyond end of file.")) << input;
  }
}

TEST(AskInputMode, ThousandsOfInvalidAnswersThenEndOfInput) {
  std::string input;
  for (int i = 0; i < 5000; ++i) input += "9\n";
  const t_menu_run result = run_menu(input);
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.passes, 5001);
}

TEST(AskInputMode, NotANumberEndsTheProgram) {
  const t_menu_run result = run_menu("1abc\n");
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.passes, 1);
  // Unlike the end of input, a malformed number stops the run before after_choice.
  EXPECT_EQ(result.after, 0);
  EXPECT_TRUE(is_report(result.err, "program", "Invalid numeric input."));
}

}  // namespace
