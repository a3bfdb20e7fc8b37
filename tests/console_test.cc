// SPDX-License-Identifier: MIT
#include "console/console.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "console/message.h"
#include "console/statements.h"
#include "test_support.h"

namespace {

using namespace console;
using console_test::hex_bytes;
using console_test::is_report;
using console_test::run;
using console_test::t_memory_os;

TEST(Message, IsStoredAsWindows1251) {
  EXPECT_EQ(hex_bytes("Выбор:"_cp1251), "C2 FB E1 EE F0 3A");
  EXPECT_EQ(hex_bytes("АЯаяЁё \"1\""_cp1251), "C0 DF E0 FF A8 B8 20 22 31 22");
}

TEST(ToConsoleText, ConvertsCyrillicToCp866) {
  EXPECT_EQ(hex_bytes(to_console_text("Выбор:"_cp1251)), "82 EB A1 AE E0 3A");
  EXPECT_EQ(std::string_view(to_console_text("")), "");
  const std::string long_message(300, static_cast<char>(0xE0));  // beyond the inline room
  EXPECT_EQ(std::string_view(to_console_text(long_message)),
            std::string(300, static_cast<char>(0xA0)));
  // The edges of the two ranges that move, and the bytes around them that stay (Ё, ё among them).
  EXPECT_EQ(hex_bytes(to_console_text("\x7F\x80\xA8\xB8\xBF\xC0\xEF\xF0\xFF")),
            "7F 80 A8 B8 BF 80 AF E0 EF");
}

TEST(ReadInt, TakesOneNumberPerLine) {
  const std::string zeros(31, '0');
  const struct {
    std::string input;
    std::size_t read_chunk;  // 0: all the input at once
    std::vector<std::int32_t> values;
  } cases[] = {
      {" \t42\n\n\r\n+5 junk 9\n12 abc\n$1f\n-2147483648", 0, {42, 5, 12, 31, INT32_MIN, 0}},
      // Tokens are cut after 32 bytes; the rest goes with the line.
      {zeros + "1\n77\n", 0, {1, 77}},        // 32 bytes: the whole token
      {zeros + "0" + "1\n77\n", 0, {0, 77}},  // 33: the 1 is discarded
      {zeros + "12\n77\n", 0, {1, 77}},       // 33: the 2 is discarded
      {zeros + "12", 0, {1, 0}},              // and then the input ends
      // Tokens and blanks split across reads.
      {"   -2147483648 tail\n  123456\n", 1, {INT32_MIN, 123456}},
      {zeros + "12\n77\n", 5, {1, 77}},
  };
  for (const auto& c : cases) {
    t_memory_os os;
    os.input = c.input;
    if (c.read_chunk > 0) os.read_chunk = c.read_chunk;
    std::vector<std::int32_t> values;
    EXPECT_EQ(run(os,
                  [&] {
                    for (std::size_t i = 0; i < c.values.size(); ++i)
                      values.push_back(number_statement());
                  }),
              0)
        << hex_bytes(c.input);
    EXPECT_EQ(values, c.values) << hex_bytes(c.input);
    EXPECT_EQ(os.err, "");
  }
}

TEST(ReadInt, EndOfInputGivesZeroEveryTime) {
  t_memory_os os;
  os.input =
      "5\x1A"
      "7\n8\n";
  std::vector<std::int32_t> values;
  EXPECT_EQ(run(os,
                [&] {
                  for (int i = 0; i < 3; ++i) values.push_back(number_statement());
                  wait_for_enter_statement();
                }),
            0);
  EXPECT_EQ(values, (std::vector<std::int32_t>{5, 0, 0}));
  EXPECT_EQ(os.reads, 1) << "nothing is read after the 0x1A";
}

TEST(SkipLine, EndsAtLfAndCrLfButNotALoneCr) {
  using namespace std::string_view_literals;
  const std::pair<std::string_view, std::int32_t> cases[] = {
      {"1 x\n2\n", 2},
      {"1 x\r\n2\n", 2},
      {"1 x\0y\n2\n"sv, 2},  // a NUL byte in the discarded rest is no line end
      {"1\0\n2\n"sv, 2},
      {"1 x\r2\n3\n", 3},  // the lone CR does not end the line, so 2 is discarded with it
      {"1\r", 0},
  };
  for (const auto& [input, second] : cases) {
    t_memory_os os;
    os.input = input;
    std::int32_t value = -1;
    run(os, [&] {
      number_statement();
      value = number_statement();
    });
    EXPECT_EQ(value, second) << hex_bytes(input);
  }
}

// Thirty statements of ten bytes each.
void ten_byte_statements() {
  for (int i = 0; i < 30; ++i) {
    write_text("abcdefgh");
    end_line();
    io_check();
  }
}

TEST(OutputBuffer, WritesPerStatementOnlyOnACharacterDevice) {
  const struct {
    const char* name;
    t_stream_kind output;
    std::size_t write_chunk;
    std::vector<std::size_t> write_sizes;
  } cases[] = {
      {"console", t_stream_kind::character_device, SIZE_MAX, std::vector<std::size_t>(30, 10)},
      {"file: blocks, the rest at the end", t_stream_kind::other, SIZE_MAX, {128, 128, 44}},
      {"short writes are continued", t_stream_kind::other, 100, {100, 28, 100, 28, 44}},
  };
  for (const auto& c : cases) {
    t_memory_os os;
    os.output = c.output;
    os.write_chunk = c.write_chunk;
    EXPECT_EQ(run(os, ten_byte_statements), 0) << c.name;
    EXPECT_EQ(os.write_sizes, c.write_sizes) << c.name;
    std::string expected;
    for (int i = 0; i < 30; ++i) expected += "abcdefgh\r\n";
    EXPECT_EQ(os.out, expected) << c.name;
  }
}

TEST(OutputBuffer, WritesEachBlockAsItFillsAndKeepsNumbersWhole) {
  // One number of every length, each with its blank: 81 bytes a round, which is prime to 128, so
  // over 128 rounds every length meets every position of the buffer, its end included. Numbers
  // below 1000 take a path of their own (5, 42, 999), the others another.
  const std::int32_t values[] = {5,      42,      999,      -42,       4444,      -4444,
                                 666666, -666666, 88888888, -88888888, INT32_MAX, INT32_MIN};
  t_memory_os os;
  std::string expected;
  int late = 0;  // times a block had filled but was not yet written
  const auto check = [&](std::string_view appended) {
    expected += appended;
    if (os.out.size() != expected.size() / 128 * 128) ++late;
  };
  EXPECT_EQ(run(os,
                [&] {
                  for (int round = 0; round < 128; ++round) {
                    for (const std::int32_t value : values) {
                      write_int(value);
                      check(std::to_string(value));
                      write_char(' ');
                      check(" ");
                    }
                  }
                }),
            0);
  EXPECT_EQ(os.out, expected);
  EXPECT_EQ(late, 0);
  EXPECT_EQ(os.write_sizes, std::vector<std::size_t>(81, 128));  // 128 rounds of 81 bytes
}

TEST(Failure, NotANumberReportsAndKeepsTheOutput) {
  t_memory_os os;
  os.input = "abc def\n";
  bool after = false;
  EXPECT_EQ(run(os,
                [&] {
                  prompt_statement("Choice:");
                  number_statement();
                  after = true;
                }),
            1);
  EXPECT_FALSE(after) << "no statement runs after the failed one";
  EXPECT_EQ(os.out, "Choice:");
  EXPECT_TRUE(is_report(os.err, "program", "Invalid numeric input.")) << os.err;
}

TEST(Failure, CheckSitesHaveAddressesOfTheirOwn) {
  auto address = [](const char* input, void (*body)()) {
    t_memory_os os;
    os.input = input;
    run(os, body);
    return console_test::report_address(os.err);
  };
  auto two_sites = [] {
    number_statement();
    number_statement();
  };
  const std::string first = address("x\n", two_sites);
  EXPECT_EQ(address("y\n", two_sites), first);
  EXPECT_NE(address("1\ny\n", two_sites), first);
}

TEST(Failure, ReportGivesTheAddressInEightHexDigits) {
  t_memory_os os;
  const std::pair<std::uint32_t, const char*> cases[] = {
      {0x0, "00000000"},        {0x4A12, "00004A12"},
      {0x89ABCDEF, "89ABCDEF"},  // every digit above 7, each in its own place
      {0x76543210, "76543210"}, {0xFFFFFFFF, "FFFFFFFF"},
  };
  for (const auto& [address, digits] : cases) {
    const std::string report = failure_report({{106, false}, address}, "oddfirst", os);
    EXPECT_TRUE(is_report(report, "oddfirst", "Invalid numeric input.")) << report;
    EXPECT_EQ(console_test::report_address(report), digits);
  }
}

// The site a statement takes as its default argument is its caller's line, whatever the depth of
// the default arguments, in the file's name without its directory.
t_check_site site_of(t_check_site site = {}) { return site; }

TEST(CheckSite, NamesTheLineOfTheCallInItsFile) {
  const std::uint32_t here = site_of().id;
  const std::uint32_t next_line = site_of().id;
  EXPECT_EQ(here & 0xFFFF, static_cast<std::uint32_t>(__LINE__ - 2));
  EXPECT_EQ(next_line, here + 1);
  EXPECT_EQ(t_check_site("/build/a/console_test.cc", __LINE__).id, site_of().id);
  EXPECT_EQ(t_check_site("C:\\src\\menu.cc", 7).id, t_check_site("menu.cc", 7).id);
  EXPECT_EQ(t_check_site("menu.cc", 0x1234).id & 0xFFFF, 0x1234u) << "a line past 255";
  EXPECT_NE(t_check_site("menu.cc", 7).id >> 16, t_check_site("menu.cpp", 7).id >> 16);
}

TEST(Failure, MessagesKeepOwnCodesApartFromSystemErrors) {
  t_memory_os os;
  const std::pair<t_failure, const char*> cases[] = {
      {{106, false}, "Invalid numeric input"},
      {{100, false}, "Read beyond end of file"},
      {{101, false}, "Disk full"},
      {{104, false}, "I/O error 104"},
      {{105, false}, "I/O error 105"},
      {{106, true}, "I/O error 106"},  // a system error that shares a number with a code of ours
      {{console_test::not_found_error, true}, "File not found"},
      {{32, true}, "I/O error 32"},
  };
  for (const auto& [failure, message] : cases) {
    EXPECT_EQ(failure_message(failure, os), message) << failure.code;
  }
}

struct t_fault_case {
  const char* name;
  void (*setup)(t_memory_os&);
  std::string message;
  const char* out;
};

void prompt_then_number() {
  prompt_statement("Choice:");
  number_statement();
  prompt_statement("More:");
}

TEST(Failure, SystemFaultsEndTheProgramWithTheirCode) {
  const t_fault_case cases[] = {
      {"stdout unopenable", [](t_memory_os& os) { os.output = t_stream_kind::unopenable; },
       "I/O error 105.", ""},
      {"stdin unopenable", [](t_memory_os& os) { os.input_open = false; }, "I/O error 104.",
       "Choice:"},
      {"read refused",
       [](t_memory_os& os) {
         os.refusal = {console_test::t_call::read, 1, console_test::io_error};
       },
       "I/O error 5.", "Choice:"},
      {"read refused with a number of our own",
       [](t_memory_os& os) {
         os.refusal = {console_test::t_call::read, 1, 106};
       },
       "I/O error 106.", "Choice:"},
      {"write refused at once",
       [](t_memory_os& os) {
         os.output = t_stream_kind::character_device;
         os.accept_bytes = 0;
       },
       "I/O error 28.", ""},
      {"write accepted in part, then refused",
       [](t_memory_os& os) {
         os.output = t_stream_kind::character_device;
         os.write_chunk = 3;
         os.accept_bytes = 5;
       },
       "I/O error 28.", "Choic"},
      // A system may take nothing and give no reason: a refusal all the same, with the system's
      // number for a device it could not write, not a loop.
      {"write accepted in part, then taking nothing without an error",
       [](t_memory_os& os) {
         os.output = t_stream_kind::character_device;
         os.write_chunk = 3;
         os.accept_bytes = 5;
         os.write_error = 0;
       },
       "I/O error " + std::to_string(no_progress_error) + ".", "Choic"},
  };
  for (const auto& c : cases) {
    t_memory_os os;
    os.input = "1\n";
    os.strict = true;
    c.setup(os);
    EXPECT_EQ(run(os, prompt_then_number), 1) << c.name;
    EXPECT_EQ(os.late_calls, "") << c.name;
    EXPECT_EQ(os.out, c.out) << c.name;
    EXPECT_TRUE(is_report(os.err, "program", c.message)) << c.name << '\n' << os.err;
  }
}

TEST(Failure, RefusedFinalBlockIsNoSuccess) {
  t_memory_os os;
  os.accept_bytes = 256;  // the two full blocks fit, the last 44 bytes do not
  EXPECT_EQ(run(os, ten_byte_statements), 1);
  EXPECT_EQ(os.out.size(), 256u);
  EXPECT_TRUE(is_report(os.err, "program", "I/O error 28.")) << os.err;
}

TEST(Failure, BufferedOutputIsWrittenBeforeTheReport) {
  t_memory_os os;
  os.input = "x\n";
  EXPECT_EQ(run(os,
                [] {
                  write_text("held in the buffer");
                  flush_output();
                  io_check();
                  number_statement();
                }),
            1);
  EXPECT_EQ(os.out, "held in the buffer");
  EXPECT_EQ(os.write_sizes.size(), 1u);
}

}  // namespace
