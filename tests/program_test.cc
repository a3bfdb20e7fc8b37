// SPDX-License-Identifier: MIT
// The three programs run in-process at a console over the in-memory system: which write calls they
// make, and that a refused call, whichever it is, ends the run with its report and nothing after.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support.h"

namespace {

using console_test::cp866;
using console_test::hex_bytes;
using console_test::is_report;
using console_test::t_call;
using console_test::t_memory_os;
using console_test::t_program_entry;

struct t_dialogue {
  const char* name;
  const t_program_entry& program;
  const char* input;
};

const t_program_entry& oddfirst = console_test::program_entries[0];
const t_program_entry& ascsort = console_test::program_entries[1];
const t_program_entry& palinum = console_test::program_entries[2];

// Every statement kind of each program: the menu with an invalid answer, typed and generated data,
// blank lines that the number statements pass over, and the wait for Enter.
const t_dialogue dialogues[] = {
    {"oddfirst typed", oddfirst, "3\n1\n1\n1\n2\n2\n5\n\n-1\n8\n300\n\n"},
    {"oddfirst generated", oddfirst, "2\n2\n3\n\n"},
    {"ascsort typed", ascsort, "1\n5\n-3\n$10\n0x1f\n+7\n-2147483648\n2147483647\n0\n12\n-9\n\n"},
    {"ascsort generated", ascsort, "0\n2\n\n"},
    {"palinum typed", palinum, "1\n121\n-595\n10\n7\n0\n11\n1000\n-44\n\n22\n9\n\n"},
    {"palinum generated", palinum, "2\n\n"},
};

// The user types at a terminal, each read one line; standard output is the console (a character
// device) or is redirected to a file.
t_memory_os typed_at(const t_dialogue& dialogue,
                     console::t_stream_kind output = console::t_stream_kind::character_device) {
  t_memory_os os;
  os.input = dialogue.input;
  os.output = output;
  os.read_lines = true;
  os.strict = true;
  return os;
}

t_memory_os clean_run(const t_dialogue& dialogue,
                      console::t_stream_kind output = console::t_stream_kind::character_device) {
  t_memory_os os = typed_at(dialogue, output);
  EXPECT_EQ(run_program(os, dialogue.program), 0) << dialogue.name;
  EXPECT_EQ(os.err, "") << dialogue.name;
  return os;
}

std::string describe(const t_dialogue& dialogue, const console_test::t_refusal& refusal) {
  static constexpr const char* call_names[] = {"output_kind", "input_openable", "read", "write"};
  return std::string(dialogue.name) + ", " + call_names[static_cast<int>(refusal.call)] + " " +
         std::to_string(refusal.number) + " refused";
}

// A run with one call refused: it ends with the report of the refusal's message and exit code 1,
// and makes no call after the failure but the failure end's.
t_memory_os refused_run(const t_dialogue& dialogue, const console_test::t_refusal& refusal,
                        std::string_view message,
                        console::t_stream_kind output = console::t_stream_kind::character_device) {
  t_memory_os os = typed_at(dialogue, output);
  os.refusal = refusal;
  const std::string where = describe(dialogue, refusal);
  EXPECT_EQ(run_program(os, dialogue.program), 1) << where;
  EXPECT_TRUE(is_report(os.err, dialogue.program.name, message)) << where << '\n' << os.err;
  EXPECT_EQ(os.late_calls, "") << where;
  return os;
}

// At a console, standard output then holds exactly what was written before the refused call.
void expect_ends_at(const t_dialogue& dialogue, const console_test::t_refusal& refusal,
                    std::string_view message, std::string_view out) {
  const t_memory_os os = refused_run(dialogue, refusal, message);
  EXPECT_EQ(hex_bytes(os.out), hex_bytes(out)) << describe(dialogue, refusal);
}

TEST(ProgramsAtAConsole, EveryRefusedWriteEndsTheRunThere) {
  for (const t_dialogue& dialogue : dialogues) {
    const t_memory_os clean = clean_run(dialogue);
    ASSERT_GT(clean.writes, 10) << dialogue.name;
    std::size_t written = 0;  // by the writes before the refused one
    for (int k = 1; k <= clean.writes; ++k) {
      expect_ends_at(dialogue, {t_call::write, k, console_test::no_space_error}, "I/O error 28.",
                     clean.out.substr(0, written));
      written += clean.write_sizes[static_cast<std::size_t>(k - 1)];
    }
  }
}

// Redirected to a file, a refused block is lost, and the failure end writes what the statement
// appended after it: the output goes on where the lost block ended, for less than a block.
TEST(ProgramsToAFile, EveryRefusedBlockEndsTheRunThere) {
  for (const t_dialogue& dialogue : dialogues) {
    const t_memory_os clean = clean_run(dialogue, console::t_stream_kind::other);
    std::size_t written = 0;
    for (int k = 1; k <= clean.writes; ++k) {
      const console_test::t_refusal refusal{t_call::write, k, console_test::no_space_error};
      const t_memory_os os =
          refused_run(dialogue, refusal, "I/O error 28.", console::t_stream_kind::other);
      const std::size_t block = clean.write_sizes[static_cast<std::size_t>(k - 1)];
      ASSERT_GE(os.out.size(), written) << describe(dialogue, refusal);
      const std::size_t rest = os.out.size() - written;
      EXPECT_LT(rest, 128u) << describe(dialogue, refusal);
      EXPECT_EQ(hex_bytes(os.out),
                hex_bytes(clean.out.substr(0, written) + clean.out.substr(written + block, rest)))
          << describe(dialogue, refusal);
      written += block;
    }
  }
}

// The wait for Enter has a check of its own: a refused last read is not reported from the check at
// the normal end, which a refused last block reaches.
TEST(ProgramsToAFile, WaitForEnterIsACheckSiteOfItsOwn) {
  for (const t_dialogue& dialogue : dialogues) {
    const t_memory_os clean = clean_run(dialogue, console::t_stream_kind::other);
    ASSERT_NE(clean.out.size() % 128, 0u)
        << dialogue.name << ": the last block is written at the end";
    const t_memory_os last_read =
        refused_run(dialogue, {t_call::read, clean.reads, console_test::io_error}, "I/O error 5.",
                    console::t_stream_kind::other);
    const t_memory_os last_write =
        refused_run(dialogue, {t_call::write, clean.writes, console_test::no_space_error},
                    "I/O error 28.", console::t_stream_kind::other);
    EXPECT_NE(console_test::report_address(last_read.err),
              console_test::report_address(last_write.err))
        << dialogue.name;
  }
}

TEST(ProgramsAtAConsole, EveryRefusedReadEndsTheRunThere) {
  for (const t_dialogue& dialogue : dialogues) {
    const t_memory_os clean = clean_run(dialogue);
    ASSERT_GE(clean.reads, 2) << dialogue.name;
    for (int k = 1; k <= clean.reads; ++k) {
      expect_ends_at(dialogue, {t_call::read, k, console_test::io_error}, "I/O error 5.",
                     clean.out.substr(0, clean.read_at[static_cast<std::size_t>(k - 1)]));
    }
  }
}

TEST(ProgramsAtAConsole, UnopenableStreamsEndTheRunAtTheirFirstUse) {
  for (const t_dialogue& dialogue : dialogues) {
    const t_memory_os clean = clean_run(dialogue);
    expect_ends_at(dialogue, {t_call::output_kind, 1, 0}, "I/O error 105.", "");
    expect_ends_at(dialogue, {t_call::input_openable, 1, 0}, "I/O error 104.",
                   clean.out.substr(0, clean.read_at[0]));
  }
}

// Each value of a printed row is a statement of its own, so a console shows it at once.
TEST(ProgramsAtAConsole, WriteEveryStatementByItself) {
  const std::vector<std::string> menu = {
      cp866("Выберите способ ввода матрицы.\r\n"),
      cp866("введите \"1\" для ввода вручную\r\n"),
      cp866("введите \"2\" для ввода генератором случайных чисел\r\n"),
      cp866("Выбор:"),
      cp866("Количество строк:"),
      cp866("Количество столбцов:"),
  };
  std::vector<std::string> typed = menu;
  for (const char* chunk :
       {"00i,j-й элемент массива:", "01i,j-й элемент массива:", "\r\n", "Введенная матрица:\r\n",
        "4 ", "7 ", "\r\n", "\r\n", "Отсортированная матрица:\r\n", "7 ", "4 ", "\r\n"}) {
    typed.push_back(cp866(chunk));
  }
  std::vector<std::string> generated = menu;
  for (const char* chunk : {"\r\n", "Введенная матрица:\r\n",
                            "0 ",   "1 ",
                            "43 ",  "\r\n",
                            "10 ",  "13 ",
                            "33 ",  "\r\n",
                            "\r\n", "Отсортированная матрица:\r\n",
                            "1 ",   "43 ",
                            "0 ",   "\r\n",
                            "13 ",  "33 ",
                            "10 ",  "\r\n"}) {
    generated.push_back(cp866(chunk));
  }
  std::vector<std::string> ten_values = {
      cp866("Выберите способ ввода массива.\r\n"),
      cp866("введите \"1\" для ввода вручную\r\n"),
      cp866("введите \"2\" для ввода генератором случайных чисел\r\n"),
      cp866("Выбор:"),
      cp866("Введенный массив:\r\n"),
  };
  for (const char* chunk :
       {" -1000", " -938", " 722", " -595", " -455", " 343", " -363", " -677", " -256", " -149",
        "\r\n", "Количество элементов массива - палиндромов: 3\r\n"}) {
    ten_values.push_back(cp866(chunk));
  }

  const struct {
    t_dialogue dialogue;
    std::vector<std::string> chunks;
  } cases[] = {
      {{"oddfirst typed 1x2", oddfirst, "1\n1\n2\n4\n7\n\n"}, typed},
      {{"oddfirst generated 2x3", oddfirst, "2\n2\n3\n\n"}, generated},
      {{"palinum generated", palinum, "2\n\n"}, ten_values},
  };
  for (const auto& c : cases) {
    const t_memory_os os = clean_run(c.dialogue);
    const std::vector<std::string> chunks = console_test::written_chunks(os);
    EXPECT_EQ(chunks.size(), c.chunks.size()) << c.dialogue.name;
    for (std::size_t i = 0; i < chunks.size() && i < c.chunks.size(); ++i) {
      EXPECT_EQ(hex_bytes(chunks[i]), hex_bytes(c.chunks[i])) << c.dialogue.name << ", write " << i;
    }
  }
}

}  // namespace
