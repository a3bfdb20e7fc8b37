// SPDX-License-Identifier: MIT
// The launcher's conversions, as iconv carries them out on this system.
#include "cp866run/converter.h"

#include <gtest/gtest.h>

#include <string>
#include <system_error>
#include <vector>

namespace {

struct t_case {
  const char* to;
  const char* from;
  std::vector<std::string> pieces;  // as reads deliver them
  std::string expected;
};

class ConverterCases : public testing::TestWithParam<t_case> {};

TEST_P(ConverterCases, ConvertsTheWholeStream) {
  const t_case& c = GetParam();
  cp866run::t_converter converter(c.to, c.from);
  std::string out;
  for (const std::string& piece : c.pieces) converter.convert(piece, out);
  EXPECT_EQ(out, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Converter, ConverterCases,
    testing::Values(
        // The program's output for a UTF-8 screen.
        t_case{"UTF-8", "CP866", {"\xa0\x81"}, "аБ"},
        t_case{"UTF-8", "CP866", {"\x82\xeb\xa1\xae\xe0:-595\r\n"}, "Выбор:-595\r\n"},
        t_case{"UTF-8", "CP866", {"\xf0\xf1\xc4\xb3\xff"}, "Ёё─│\u00a0"},
        t_case{"UTF-8", "CP866", {"\x1b[2J\a\t"}, "\x1b[2J\a\t"},
        // Another terminal character set, and one with no Cyrillic letters.
        t_case{"KOI8-R", "CP866", {"\xa0\x81"}, "\xc1\xe2"},
        t_case{"ANSI_X3.4-1968", "CP866", {"\xa0=1"}, "?=1"},
        // Keys typed at a UTF-8 terminal, for the program.
        t_case{"CP866", "UTF-8", {"ж"}, "\xa6"},
        t_case{"CP866",
               "UTF-8",
               {"Ёё12\r"},
               "\xf0\xf1"
               "12\r"},
        t_case{"CP866", "UTF-8", {"\x1b[A\x03\x7f"}, "\x1b[A\x03\x7f"},
        // Characters that CP866 lacks, and bytes that start no UTF-8 character.
        t_case{"CP866", "UTF-8", {"€ж日😀"}, "?\xa6??"},
        t_case{"CP866",
               "UTF-8",
               {"1\xff"
                "2\x80"},
               "1?2?"},
        // A character cut between reads waits for its end: a letter, a missing one, an emoji.
        t_case{"CP866", "UTF-8", {"\xd0", "\xb6"}, "\xa6"},
        t_case{"CP866",
               "UTF-8",
               {"1\xe2", "\x82",
                "\xac"
                "2"},
               "1?2"},
        t_case{"CP866", "UTF-8", {"\xf0\x9f", "\x98\x80", "ж"}, "?\xa6"},
        // A lead byte followed by one that cannot continue it: the lead alone is wrong.
        t_case{"CP866", "UTF-8", {"\xd0", "1"}, "?1"}));

TEST(Converter, WaitingBytesShowNothingYet) {
  cp866run::t_converter converter("CP866", "UTF-8");
  std::string out;
  converter.convert("\xd0", out);
  EXPECT_EQ(out, "");
  converter.convert("\xb6", out);
  EXPECT_EQ(out, "\xa6");
}

TEST(Converter, RefusesACharacterSetThatIconvLacks) {
  EXPECT_THROW(cp866run::t_converter("UTF-8", "NO-SUCH-CHARSET"), std::system_error);
  EXPECT_THROW(cp866run::t_converter("NO-SUCH-CHARSET", "CP866"), std::system_error);
}

}  // namespace
