// SPDX-License-Identifier: MIT
// The launcher's choice of the terminal's character set, from the locale or from its name, and
// what of the terminal's modes depends on that set.
#include <gtest/gtest.h>
#include <iconv.h>
#include <langinfo.h>
#include <termios.h>

#include <clocale>
#include <cstdlib>
#include <string>

#include "cp866run/charset.h"

namespace {

TEST(CharsetOfLocaleName, TakesThePartAfterTheDot) {
  struct t_row {
    const char* name;
    const char* charset;
  };
  for (const t_row& row : {
           t_row{"ru_RU.UTF-8", "UTF-8"},
           {"en_US.utf8", "UTF-8"},       // the C library's own spelling
           {"de_DE.UTF8@euro", "UTF-8"},  // a modifier is no part of the set
           {"ru_RU.KOI8-R", "KOI8-R"},
           {"ru_RU.CP866", "CP866"},
           {"ru_RU", ""},
           {"C", ""},
           {"POSIX", ""},
           {"", ""},
       }) {
    EXPECT_EQ(cp866run::charset_of_locale_name(row.name), row.charset) << row.name;
  }
}

// The environment and the C library's locale are the process's own: each case sets both back.
class TerminalCharset : public testing::Test {
 protected:
  void TearDown() override {
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) unsetenv(variable);
    std::setlocale(LC_ALL, "C");
  }
};

TEST_F(TerminalCharset, AMissingLocaleStillGivesTheSetItsNameSays) {
  // A UTF-8 terminal whose locale this system never generated shows Cyrillic all the same.
  setenv("LC_ALL", "xx_XX.UTF-8", 1);
  EXPECT_EQ(cp866run::terminal_charset(), "UTF-8");
  unsetenv("LC_ALL");
  setenv("LC_CTYPE", "xx_XX.utf8", 1);
  setenv("LANG", "xx_XX.KOI8-R", 1);
  EXPECT_EQ(cp866run::terminal_charset(), "UTF-8");
}

TEST_F(TerminalCharset, TheLocaleThatCountsDecides) {
  // LC_ALL outranks LANG; naming no set, it leaves the C library's answer.
  setenv("LC_ALL", "xx_XX", 1);
  setenv("LANG", "xx_XX.UTF-8", 1);
  std::setlocale(LC_ALL, "C");
  EXPECT_EQ(cp866run::terminal_charset(), nl_langinfo(CODESET));
  setenv("LC_ALL", "C.UTF-8", 1);  // one the C library has: its own answer
  EXPECT_EQ(cp866run::terminal_charset(), "UTF-8");
}

TEST(HasCyrillic, TellsASetThatShowsRussianLetters) {
  EXPECT_TRUE(cp866run::has_cyrillic("UTF-8"));
  EXPECT_TRUE(cp866run::has_cyrillic("utf8"));
  EXPECT_FALSE(cp866run::has_cyrillic("ANSI_X3.4-1968"));  // the C locale's
  struct t_row {
    const char* charset;
    bool cyrillic;
  };
  // Through iconv, which a static launcher under an emulator may lack: those rows are left out.
  for (const t_row& row : {t_row{"ISO-8859-1", false}, {"KOI8-R", true}, {"CP1251", true}}) {
    iconv_t probe = iconv_open("UTF-32LE", row.charset);
    if (probe == reinterpret_cast<iconv_t>(-1)) continue;
    iconv_close(probe);
    EXPECT_EQ(cp866run::has_cyrillic(row.charset), row.cyrillic) << row.charset;
  }
}

// The inner terminal takes the outer one's modes but for those that assume the outer character
// set: its bytes are CP866, one a character, eight bits each.
TEST(InnerModes, KeepAllButWhatAssumesTheOuterCharacterSet) {
  struct t_row {
    const char* what;
    tcflag_t iflag;
    tcflag_t cflag;
    tcflag_t expected_iflag;
    tcflag_t expected_cflag;
  };
  const tcflag_t cooked_in = ICRNL | IXON | IMAXBEL;
  const tcflag_t line = CREAD | B38400;
  for (const t_row& row : {
           t_row{"a UTF-8 terminal", cooked_in | IUTF8, line | CS8, cooked_in, line | CS8},
           {"one of another set", cooked_in, line | CS8, cooked_in, line | CS8},
           {"seven bits, stripped", cooked_in | ISTRIP, line | CS7, cooked_in, line | CS8},
           {"seven bits with parity", IGNPAR, line | CS7 | PARENB, IGNPAR, line | CS8 | PARENB},
           {"raw", 0, line | CS8, 0, line | CS8},
       }) {
    termios outer{};
    outer.c_iflag = row.iflag;
    outer.c_cflag = row.cflag;
    outer.c_oflag = OPOST | ONLCR;
    outer.c_lflag = ISIG | ICANON | ECHO | ECHOE | ECHOK | ECHOCTL | ECHOKE | IEXTEN;
    for (std::size_t i = 0; i < NCCS; ++i) outer.c_cc[i] = static_cast<cc_t>(i + 1);
    cfsetispeed(&outer, B9600);
    cfsetospeed(&outer, B9600);
    const termios inner = cp866run::inner_modes(outer);
    EXPECT_EQ(inner.c_iflag, row.expected_iflag) << row.what;
    EXPECT_EQ(inner.c_cflag & ~static_cast<tcflag_t>(CBAUD),
              row.expected_cflag & ~static_cast<tcflag_t>(CBAUD))
        << row.what;
    // Output, the local modes, the control characters (c_cc) and the speeds as they were.
    EXPECT_EQ(inner.c_oflag, outer.c_oflag) << row.what;
    EXPECT_EQ(inner.c_lflag, outer.c_lflag) << row.what;
    for (std::size_t i = 0; i < NCCS; ++i) EXPECT_EQ(inner.c_cc[i], outer.c_cc[i]) << row.what;
    EXPECT_EQ(cfgetispeed(&inner), B9600) << row.what;
    EXPECT_EQ(cfgetospeed(&inner), B9600) << row.what;
  }
}

}  // namespace
