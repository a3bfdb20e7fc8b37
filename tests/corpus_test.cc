// SPDX-License-Identifier: MIT
// The inputs the fuzzers found worth keeping, replayed through the same checks without libFuzzer,
// so that every ordinary test run (and the sanitizer run) holds the code to them.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "fuzz/harness.h"
#include "test_support.h"

namespace {

void replay(const char* corpus, const std::function<std::string(std::string_view)>& check) {
  const std::filesystem::path directory = std::filesystem::path(CORPUS_DIR) / corpus;
  int inputs = 0;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    const std::optional<std::string> bytes = console_test::read_file(entry.path().string());
    ASSERT_TRUE(bytes) << entry.path();
    EXPECT_EQ(check(*bytes), "") << entry.path();
    ++inputs;
  }
  EXPECT_GT(inputs, 0) << "no corpus in " << directory;
}

TEST(Corpus, NumberReaderAgreesWithTheReference) {
  replay("number_reader", fuzz_harness::check_number_reader);
}

TEST(Corpus, ProgramsEndWithZeroOrOne) { replay("programs", fuzz_harness::check_program); }

// The extremes of the written forms, whatever the corpus holds.
TEST(Corpus, LimitsReadBackFromEveryForm) {
  EXPECT_EQ(fuzz_harness::check_round_trips(INT32_MIN, INT32_MIN + 70000), "");
  EXPECT_EQ(fuzz_harness::check_round_trips(-70000, 70000), "");
  EXPECT_EQ(fuzz_harness::check_round_trips(INT32_MAX - 70000, INT32_MAX), "");
}

}  // namespace
