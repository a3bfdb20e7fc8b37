// SPDX-License-Identifier: MIT
// The launcher's conversions between CP866 and the terminal's character set.
#include "cp866run/converter.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <string>
#include <system_error>
#include <vector>

namespace {

using cp866run::t_converter;
using cp866run::t_direction;
constexpr t_direction to_terminal = t_direction::to_terminal;
constexpr t_direction to_cp866 = t_direction::to_cp866;

struct t_case {
  t_direction direction;
  const char* charset;              // the terminal's
  std::vector<std::string> pieces;  // as reads deliver them
  std::string expected;
};

// The case's pieces through one converter, as a stream.
std::string converted(const t_case& c) {
  t_converter converter(c.direction, c.charset);
  std::string out;
  for (const std::string& piece : c.pieces) converter.convert(piece, out);
  return out;
}

class ConverterCases : public testing::TestWithParam<t_case> {};

TEST_P(ConverterCases, ConvertsTheWholeStream) {
  EXPECT_EQ(converted(GetParam()), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Converter, ConverterCases,
    testing::Values(
        // The program's output for a UTF-8 screen.
        t_case{to_terminal, "UTF-8", {"\xa0\x81"}, "аБ"},
        t_case{to_terminal, "UTF-8", {"\x82\xeb\xa1\xae\xe0:-595\r\n"}, "Выбор:-595\r\n"},
        t_case{to_terminal, "UTF-8", {"\xf0\xf1\xc4\xb3\xfc\xff"}, "Ёё─│№\u00a0"},
        t_case{to_terminal, "utf8", {"\x1b[2J\a\t"}, "\x1b[2J\a\t"},
        // Keys typed at a UTF-8 terminal, for the program.
        t_case{to_cp866, "UTF-8", {"ж"}, "\xa6"},
        t_case{to_cp866,
               "UTF-8",
               {"Ёё12\r"},
               "\xf0\xf1"
               "12\r"},
        t_case{to_cp866, "UTF-8", {"\x1b[A\x03\x7f"}, "\x1b[A\x03\x7f"},
        // Characters that CP866 lacks, and bytes that start no UTF-8 character.
        t_case{to_cp866, "UTF-8", {"€ж日😀"}, "?\xa6??"},
        t_case{to_cp866,
               "UTF-8",
               {"1\xff"
                "2\x80"
                "3\xc0\xaf"},
               "1?2?3??"},
        // Overlong forms, a surrogate and a code point past U+10FFFF, each byte a '?'.
        t_case{to_cp866, "UTF-8", {"\xe0\x80\xb6|\xed\xa0\x80|\xf4\x90\x80\x80"}, "???|???|????"},
        // A character cut between reads waits for its end: a letter, a missing one, an emoji.
        t_case{to_cp866, "UTF-8", {"\xd0", "\xb6"}, "\xa6"},
        t_case{to_cp866,
               "UTF-8",
               {"1\xe2", "\x82",
                "\xac"
                "2"},
               "1?2"},
        t_case{to_cp866, "UTF-8", {"\xf0\x9f", "\x98\x80", "ж"}, "?\xa6"},
        // A lead byte followed by one that cannot continue it: the lead alone is wrong.
        t_case{to_cp866, "UTF-8", {"\xd0", "1"}, "?1"},
        // The C locale's ASCII, without iconv: a letter it lacks is '?', and so is a byte of the
        // upper half typed.
        t_case{to_terminal, "ANSI_X3.4-1968", {"\x82\xeb\xa1\xae\xe0:1\r\n"}, "?????:1\r\n"},
        t_case{to_terminal, "US-ASCII", {"\x1b[A\xb3"}, "\x1b[A?"},
        t_case{to_cp866, "ANSI_X3.4-1968", {"ab\xd0\xb6\x7f"}, "ab??\x7f"}));

// Other terminal character sets go through iconv, which may not have them (a static program under
// an emulator finds no modules of its own system's iconv): there the cases are skipped.
class IconvConverterCases : public testing::TestWithParam<t_case> {};

TEST_P(IconvConverterCases, ConvertsTheWholeStream) {
  const t_case& c = GetParam();
  iconv_t probe = iconv_open("UTF-32LE", c.charset);
  if (probe == reinterpret_cast<iconv_t>(-1)) GTEST_SKIP() << "iconv has no " << c.charset;
  iconv_close(probe);
  EXPECT_EQ(converted(c), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Converter, IconvConverterCases,
    testing::Values(
        // KOI8-R, one with no Cyrillic letters, and one whose characters are two bytes long.
        t_case{to_terminal, "KOI8-R", {"\xa0\x81"}, "\xc1\xe2"},
        t_case{to_cp866, "KOI8-R", {"\xc1\xe2"}, "\xa0\x81"},
        // More than iconv's output takes at once, both ways: a full buffer is no bad byte.
        t_case{to_terminal, "KOI8-R", {std::string(3000, '\xa0')}, std::string(3000, '\xc1')},
        t_case{to_cp866, "KOI8-R", {std::string(3000, '\xc1')}, std::string(3000, '\xa0')},
        t_case{to_terminal, "ANSI_X3.4-1968", {"\xa0=1"}, "?=1"},
        t_case{to_terminal, "UTF-16LE", {"\xa0"}, "\x30\x04"},
        t_case{to_cp866, "UTF-16LE", {"\x36", "\x04"}, "\xa6"}));

// Every byte against the system's own CP866 (glibc's IBM866), where iconv has it, and back.
TEST(Converter, EveryByteAsTheSystemConvertsIt) {
  iconv_t system = iconv_open("UTF-8", "CP866");
  if (system == reinterpret_cast<iconv_t>(-1)) GTEST_SKIP() << "iconv has no CP866 here";
  t_converter screen(to_terminal, "UTF-8");
  t_converter keys(to_cp866, "UTF-8");
  for (int value = 0; value < 256; ++value) {
    char byte = static_cast<char>(value);
    char expected[8];
    char* in = &byte;
    char* out = expected;
    std::size_t in_size = 1;
    std::size_t out_size = sizeof expected;
    ASSERT_NE(iconv(system, &in, &in_size, &out, &out_size), static_cast<std::size_t>(-1));
    std::string shown;
    screen.convert(std::string(1, byte), shown);
    EXPECT_EQ(shown, std::string(expected, static_cast<std::size_t>(out - expected)))
        << "byte " << value;
    std::string typed;
    keys.convert(shown, typed);
    EXPECT_EQ(typed, std::string(1, byte)) << "byte " << value;
  }
  iconv_close(system);
}

TEST(Converter, WaitingBytesShowNothingYet) {
  t_converter converter(to_cp866, "UTF-8");
  std::string out;
  converter.convert("\xd0", out);
  EXPECT_EQ(out, "");
  converter.convert("\xb6", out);
  EXPECT_EQ(out, "\xa6");
}

TEST(Converter, RefusesACharacterSetThatIconvLacks) {
  EXPECT_THROW(t_converter(to_terminal, "NO-SUCH-CHARSET"), std::system_error);
  EXPECT_THROW(t_converter(to_cp866, "NO-SUCH-CHARSET"), std::system_error);
}

}  // namespace
