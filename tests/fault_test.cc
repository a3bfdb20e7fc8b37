// SPDX-License-Identifier: MIT
// The three built programs run as real processes under the faults a console tool meets: closed,
// full, vanished or size-limited streams, a directory as input, no argv[0], input that ends
// anywhere, floods of blanks and invalid answers, random bytes. Each must end with exit code 0 or
// 1, never by a signal or a hang, keep every byte it wrote, and report exactly.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <utility>

#include "child_process.h"
#include "test_support.h"

namespace {

using console_test::cp866;
using console_test::hex_bytes;
using console_test::memory_file;
using console_test::run_child;
using console_test::t_child;
using console_test::t_ending;
using console_test::t_fd;

struct t_program {
  const char* name;
  const char* path;
  const char* title;           // the menu's first line
  const char* pass_questions;  // the prompts that follow the choice in every menu pass
  const char* pass_answers;    // answers to them
  const char* generated_case;  // a golden run with the generator
  const char* failing_case;    // a golden run that ends with the failure report
  const char* dialogue;        // a whole typed-in run: one invalid menu pass, then a valid one
  const char* largest;         // the answers of its run with the most output
};

const t_program programs[] = {
    {"oddfirst", ODDFIRST_PROGRAM, "Выберите способ ввода матрицы.",
     "Количество строк:Количество столбцов:", "1\n1\n", "generated_2x3", "not_a_number_mid_entry",
     "7\n1\n1\n1\r\n2\n3\n10\n-1\n256\n7\n$ff\n12 x\n\n", "2\n255\n255\n\n"},
    {"ascsort", ASCSORT_PROGRAM, "Выберите способ ввода массива.", "", "", "generated",
     "not_a_number_in_entry",
     "7\n1\n5\n-3\n$10\n0x1f\n+7\n-2147483648\n2147483647\n0\n12 x\n-0\n\n", "2\n\n"},
    {"palinum", PALINUM_PROGRAM, "Выберите способ ввода массива.", "", "", "generated",
     "not_a_number_in_entry", "7\n1\r\n121\n-595\n10\n7\n0\n11\n1000\n-44\n22 33\n9\n\n", "2\n\n"},
};

std::string menu_text(const t_program& program) {
  return cp866(std::string(program.title) +
               "\r\nвведите \"1\" для ввода вручную\r\n"
               "введите \"2\" для ввода генератором случайных чисел\r\nВыбор:");
}

// What one pass of the menu writes, the questions that follow the choice included.
std::string pass_text(const t_program& program) {
  return menu_text(program) + cp866(program.pass_questions);
}

std::string repeated(std::string_view text, std::size_t times) {
  std::string out;
  out.reserve(text.size() * times);
  for (std::size_t i = 0; i < times; ++i) out += text;
  return out;
}

std::string golden(const t_program& program, const char* case_name, const char* extension) {
  const std::string path =
      std::string(GOLDEN_DIR) + "/" + program.name + "/" + case_name + extension;
  const std::optional<std::string> content = console_test::read_file(path);
  EXPECT_TRUE(content) << path;
  return content.value_or("");
}

bool is_report(std::string_view err, const t_program& program, std::string_view message) {
  return console_test::is_report(err, program.name, message);
}

struct t_run {
  t_ending ending;
  std::string out;
  std::string err;

  bool operator==(const t_run& other) const {
    return ending.exit_code == other.ending.exit_code && ending.signal == other.ending.signal &&
           out == other.out && err == other.err;
  }
};

std::ostream& operator<<(std::ostream& stream, const t_run& run) {
  return stream << "exit " << run.ending.exit_code << ", signal " << run.ending.signal
                << "\nout: " << hex_bytes(run.out) << "\nerr: " << run.err;
}

// Runs `program` with the file `in` as standard input and files as standard output and error;
// `adjust` may replace any of the three or add a limit.
t_run run_with(const t_program& program, const t_fd& in,
               const std::function<void(t_child&)>& adjust = {}) {
  const t_fd out = memory_file();
  const t_fd err = memory_file();
  t_child child{program.path, {program.path}, in.get(), out.get(), err.get()};
  if (adjust) adjust(child);
  t_run run{run_child(child), {}, {}};
  run.out = console_test::file_content(out);
  run.err = console_test::file_content(err);
  return run;
}

t_run run_with(const t_program& program, std::string_view input,
               const std::function<void(t_child&)>& adjust = {}) {
  return run_with(program, memory_file(input), adjust);
}

void PrintTo(const t_program& program, std::ostream* stream) { *stream << program.name; }

class Fault : public testing::TestWithParam<t_program> {};

INSTANTIATE_TEST_SUITE_P(Programs, Fault, testing::ValuesIn(programs),
                         [](const testing::TestParamInfo<t_program>& param) {
                           return std::string(param.param.name);
                         });

TEST_P(Fault, BrokenStreamsEndWithTheirReport) {
  const t_program& program = GetParam();
  struct t_case {
    const char* name;
    t_fd (*setup)(t_child&);  // gives what must stay open during the run
    const char* message;
    bool menu_written;  // false: nothing reaches the captured standard output
  };
  const t_case cases[] = {
      {"stdout closed",
       [](t_child& c) {
         c.out = -1;
         return t_fd();
       },
       "I/O error 105.", false},
      {"stdin closed",
       [](t_child& c) {
         c.in = -1;
         return t_fd();
       },
       "I/O error 104.", true},
      {"stdin a directory",
       [](t_child& c) {
         t_fd directory = console_test::open_path("/", O_RDONLY | O_DIRECTORY);
         c.in = directory.get();
         return directory;
       },
       "I/O error 21.", true},
      {"stdout /dev/full",
       [](t_child& c) {
         t_fd full = console_test::open_path("/dev/full", O_WRONLY);
         c.out = full.get();
         return full;
       },
       "I/O error 28.", false},
      {"stdout a pipe whose reader has gone",
       [](t_child& c) {
         console_test::t_pipe pipe = console_test::make_pipe();
         c.out = pipe.write_end.get();
         return std::move(pipe.write_end);  // the read end closes here
       },
       "I/O error 32.", false},
  };
  for (const auto& c : cases) {
    t_fd kept;
    const t_run run = run_with(program, golden(program, program.generated_case, ".in"),
                               [&](t_child& child) { kept = c.setup(child); });
    EXPECT_EQ(run.ending.signal, 0) << c.name;
    EXPECT_EQ(run.ending.exit_code, 1) << c.name;
    EXPECT_TRUE(is_report(run.err, program, c.message)) << c.name << '\n' << run.err;
    EXPECT_EQ(hex_bytes(run.out), hex_bytes(c.menu_written ? menu_text(program) : "")) << c.name;
  }
}

TEST_P(Fault, FileSizeLimitKeepsWhatFitted) {
  const t_program& program = GetParam();
  // Twenty invalid passes make a few kilobytes of output.
  const std::string invalid_pass = std::string("7\n") + program.pass_answers;
  const std::string input =
      repeated(invalid_pass, 20) + golden(program, program.generated_case, ".in");
  const t_run whole = run_with(program, input);
  ASSERT_EQ(whole.ending.exit_code, 0);
  // 1024 bytes are eight whole blocks; at 1000 the system takes part of the eighth block, then
  // refuses the rest.
  for (const long limit : {1024L, 1000L}) {
    ASSERT_GT(whole.out.size(), static_cast<std::size_t>(limit));
    const t_run run = run_with(program, input, [&](t_child& c) { c.file_size_limit = limit; });
    EXPECT_EQ(run.ending.signal, 0) << limit;
    EXPECT_EQ(run.ending.exit_code, 1) << limit;
    EXPECT_TRUE(is_report(run.err, program, "I/O error 27.")) << limit << '\n' << run.err;
    EXPECT_EQ(run.out, whole.out.substr(0, static_cast<std::size_t>(limit))) << limit;
  }
}

TEST_P(Fault, StderrClosedStillEndsWithOne) {
  const t_program& program = GetParam();
  const t_run run = run_with(program, "abc\n", [](t_child& c) { c.err = -1; });
  EXPECT_EQ(run.ending.signal, 0);
  EXPECT_EQ(run.ending.exit_code, 1);
  EXPECT_EQ(hex_bytes(run.out), hex_bytes(menu_text(program)));
}

TEST_P(Fault, EmptyArgumentListRunsNormally) {
  const t_program& program = GetParam();
  const auto no_arguments = [](t_child& c) { c.arguments.clear(); };
  const t_run run = run_with(program, golden(program, program.generated_case, ".in"), no_arguments);
  EXPECT_EQ(run.ending.exit_code, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(hex_bytes(run.out), hex_bytes(golden(program, program.generated_case, ".out")));

  // With no argv[0] the report names the file the system started.
  const t_run failed = run_with(program, "abc\n", no_arguments);
  EXPECT_EQ(failed.ending.exit_code, 1);
  EXPECT_TRUE(is_report(failed.err, program, "Invalid numeric input.")) << failed.err;
}

// Ending the input anywhere must read as answering 0 to every question still to come, except in
// the menu, which then ends the program with "Read beyond end of file". A 0x1A ends the input the
// same way, whatever follows it.
TEST_P(Fault, EndOfInputAnywhereInTheDialogue) {
  const t_program& program = GetParam();
  const std::string dialogue = program.dialogue;
  const std::size_t invalid_pass_length = 2 + std::string(program.pass_answers).size();
  const std::string zeros = repeated("0\n", 64);
  for (std::size_t cut = 0; cut <= dialogue.size(); ++cut) {
    const std::string head = dialogue.substr(0, cut);
    const t_run run = run_with(program, head);
    EXPECT_EQ(run.ending.signal, 0) << cut;
    if (cut <= invalid_pass_length) {
      // No valid choice read: the pass in which the input ended is the last one.
      const std::size_t passes = cut == 0 ? 1 : 2;
      EXPECT_EQ(run.ending.exit_code, 1) << cut;
      EXPECT_TRUE(is_report(run.err, program, "Read beyond end of file.")) << cut << run.err;
      EXPECT_EQ(hex_bytes(run.out), hex_bytes(repeated(pass_text(program), passes))) << cut;
    } else {
      // A cut inside a token may leave one that is not a number ("-", "$", "0x").
      EXPECT_EQ(run, run_with(program, std::string(head).append("\n").append(zeros)))
          << "cut at " << cut;
    }
    EXPECT_EQ(run, run_with(program, head + "\x1A" + dialogue.substr(cut))) << "0x1A at " << cut;
  }
}

TEST_P(Fault, ThousandsOfInvalidAnswersThenEndOfInput) {
  const t_program& program = GetParam();
  const t_run run = run_with(program, repeated(std::string("9\n") + program.pass_answers, 5000));
  EXPECT_EQ(run.ending.signal, 0);
  EXPECT_EQ(run.ending.exit_code, 1);
  EXPECT_TRUE(is_report(run.err, program, "Read beyond end of file.")) << run.err;
  EXPECT_TRUE(run.out == repeated(pass_text(program), 5001)) << "output of " << run.out.size();
}

// The peak memory of a child counts what it shared with the test process before exec, so the
// test never holds the megabytes itself: they are written to the input file in small pieces.
TEST_P(Fault, MegabytesBeforeAnAnswerInBoundedMemory) {
  const t_program& program = GetParam();
  const std::string answers = golden(program, program.generated_case, ".in");
  const std::string generated = golden(program, program.generated_case, ".out");
  const t_run small = run_with(program, answers);
  ASSERT_EQ(small.ending.exit_code, 0);

  constexpr int pieces = 128;  // of 64 KiB: 8 MiB
  std::string blanks(64 << 10, ' ');
  const char filler[] = {' ', '\t', '\0', '\n', '\r', '\v', '\f', '\x1F', '\x01'};
  for (std::size_t i = 0; i < blanks.size(); ++i) blanks[i] = filler[(i * 7) % sizeof filler];
  const std::string zeros(64 << 10, '0');

  struct t_case {
    const char* name;
    const std::string& piece;
    std::string after;
    std::string expected;
  };
  const t_case cases[] = {
      {"blanks before the answer", blanks, answers, generated},
      // The first 32 zeros are the answer 0; the rest of the token goes with its line.
      {"a token of megabytes", zeros,
       std::string("\n").append(program.pass_answers).append(answers),
       pass_text(program) + generated},
  };
  for (const auto& c : cases) {
    const t_fd input = memory_file();
    for (int i = 0; i < pieces; ++i) console_test::append_file(input, c.piece);
    console_test::append_file(input, c.after);
    const t_run run = run_with(program, input);
    EXPECT_EQ(run.ending.exit_code, 0) << c.name << '\n' << run.err;
    EXPECT_EQ(hex_bytes(run.out), hex_bytes(c.expected)) << c.name;
    EXPECT_LT(run.ending.max_rss_kb, small.ending.max_rss_kb + 1024)
        << c.name << ": the baseline is " << small.ending.max_rss_kb << " kB";
  }
}

TEST_P(Fault, RandomBytesEndWithZeroOrOne) {
  const t_program& program = GetParam();
  std::mt19937 random(20240501);  // NOLINT(cert-msc32-c,cert-msc51-cpp): the same inputs each run
  // Half of the inputs are bytes of every value; half lean towards digits, signs and line ends,
  // which carry a run further into the dialogue.
  const std::string_view likely = "0123456789\n\n\n \r\t-+$xXaF";
  for (int i = 0; i < 60; ++i) {
    std::string input(random() % 4096, '\0');
    for (char& c : input) {
      c = i % 2 == 0 || random() % 10 == 0 ? static_cast<char>(random())
                                           : likely[random() % likely.size()];
    }
    const t_run run = run_with(program, input);
    const bool reported = is_report(run.err, program, "Invalid numeric input.") ||
                          is_report(run.err, program, "Read beyond end of file.");
    EXPECT_TRUE((run.ending.exit_code == 0 && run.err.empty()) ||
                (run.ending.exit_code == 1 && reported))
        << "input " << i << ": " << hex_bytes(input) << '\n'
        << run;
  }
}

// The last block of output is held in the buffer until the program ends; it must reach a pipe
// at the normal end and before the report at the failure end.
TEST_P(Fault, BufferedOutputReachesAPipeAtEitherEnd) {
  const t_program& program = GetParam();
  for (const char* case_name : {program.generated_case, program.failing_case}) {
    console_test::t_pipe pipe = console_test::make_pipe();
    const t_run run = run_with(program, golden(program, case_name, ".in"),
                               [&](t_child& c) { c.out = pipe.write_end.get(); });
    pipe.write_end = t_fd();
    std::string out;
    char block[4096];
    for (ssize_t n; (n = read(pipe.read_end.get(), block, sizeof block)) > 0;) {
      out.append(block, static_cast<std::size_t>(n));
    }
    EXPECT_EQ(hex_bytes(out), hex_bytes(golden(program, case_name, ".out"))) << case_name;
    EXPECT_EQ(run.ending.exit_code, case_name == program.failing_case ? 1 : 0) << case_name;
  }
}

// A parent may share its pipes with the program in non-blocking mode. A stream that is not ready
// yet must be waited for, not taken for a refusal: the run gives the bytes and the exit status of
// a blocking one. The peer comes late, so that the program meets the stream not ready: the output
// pipe is full (the 255x255 run writes more than a pipe holds), the input pipe still empty, or the
// error pipe already full when the report comes.
TEST_P(Fault, NonBlockingStreamsWithASlowPeerLoseNothing) {
  const t_program& program = GetParam();
  const t_run blocking = run_with(program, program.largest);
  ASSERT_EQ(blocking.ending.exit_code, 0) << blocking.err;

  const auto read_all = [](const t_fd& fd) {
    std::string bytes;
    char block[4096];
    for (ssize_t n; (n = read(fd.get(), block, sizeof block)) > 0;) {
      bytes.append(block, static_cast<std::size_t>(n));
    }
    return bytes;
  };
  const auto non_blocking = [](const t_fd& fd) {
    ASSERT_EQ(fcntl(fd.get(), F_SETFL, fcntl(fd.get(), F_GETFL) | O_NONBLOCK), 0);
  };

  {  // standard output, read from 1 s after the start
    console_test::t_pipe pipe = console_test::make_pipe();
    non_blocking(pipe.write_end);
    const t_fd in = memory_file(program.largest);
    const t_fd err = memory_file();
    console_test::t_process process = console_test::start_child(
        {program.path, {program.path}, in.get(), pipe.write_end.get(), err.get()});
    pipe.write_end = t_fd();
    sleep(1);
    t_run run{{}, read_all(pipe.read_end), {}};
    run.ending = process.wait();
    run.err = console_test::file_content(err);
    EXPECT_EQ(run, blocking) << "non-blocking standard output";
  }
  {  // standard input, its answers written 0.5 s after the start
    console_test::t_pipe pipe = console_test::make_pipe();
    non_blocking(pipe.read_end);
    const t_fd out = memory_file();
    const t_fd err = memory_file();
    console_test::t_process process = console_test::start_child(
        {program.path, {program.path}, pipe.read_end.get(), out.get(), err.get()});
    pipe.read_end = t_fd();
    usleep(500000);
    const std::string_view answers = program.largest;
    ASSERT_EQ(write(pipe.write_end.get(), answers.data(), answers.size()),
              static_cast<ssize_t>(answers.size()));
    pipe.write_end = t_fd();
    t_run run{process.wait(), console_test::file_content(out), console_test::file_content(err)};
    EXPECT_EQ(run, blocking) << "non-blocking standard input";
  }
  {  // standard error, full before the start and read from 0.5 s after it
    const std::string failing_input = golden(program, program.failing_case, ".in");
    const t_run failing = run_with(program, failing_input);
    ASSERT_EQ(failing.ending.exit_code, 1) << failing.err;
    console_test::t_pipe pipe = console_test::make_pipe();
    non_blocking(pipe.write_end);
    // Whole blocks, then single bytes: a block only goes in where all of it fits.
    std::string filler;
    for (const std::size_t size : {std::size_t{4096}, std::size_t{1}}) {
      const std::string part(size, 'f');
      while (write(pipe.write_end.get(), part.data(), size) == static_cast<ssize_t>(size)) {
        filler += part;
      }
    }
    const t_fd in = memory_file(failing_input);
    const t_fd out = memory_file();
    console_test::t_process process = console_test::start_child(
        {program.path, {program.path}, in.get(), out.get(), pipe.write_end.get()});
    pipe.write_end = t_fd();
    usleep(500000);
    std::string err = read_all(pipe.read_end);
    ASSERT_TRUE(err.starts_with(filler)) << "the pipe's earlier bytes are not all there";
    err.erase(0, filler.size());
    t_run run{process.wait(), console_test::file_content(out), err};
    EXPECT_EQ(run, failing) << "non-blocking standard error";
  }
}

}  // namespace
