// SPDX-License-Identifier: MIT
// The launcher's choice of the terminal's character set, from the locale or from its name.
#include <gtest/gtest.h>
#include <langinfo.h>

#include <clocale>
#include <cstdlib>
#include <string>

#include "cp866run/launcher.h"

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

}  // namespace
