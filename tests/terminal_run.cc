// SPDX-License-Identifier: MIT
// Runs one golden case the way a person meets the program, and checks what reaches the screen
// and when.
//
//   terminal_run terminal <program> <case>
//     The program runs in a pseudo-terminal, its standard input and output both the terminal, with
//     <case>.in typed one answer at a time. Before each answer, the question that waits for it must
//     be on the screen; at the end the screen must hold exactly <case>.out.
//
//   terminal_run pipe <program> <case>
//     Standard input and output are pipes. When the program waits for its first answer, nothing
//     of the menu may have reached the output pipe yet (it is shorter than one 128-byte block);
//     at the end the pipe must have carried exactly <case>.out.
//
// Either way standard error and the exit code must be as the golden run expects: empty and 0, or
// the report of <case>.err and 1.
//
// The terminal neither echoes nor converts: what the program writes reaches the screen byte for
// byte (no LF to CR LF), and nothing typed shows up among it. It keeps lines (canonical mode), so
// that an end of input can be typed (Ctrl-D), but no other key is special.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "child_process.h"
#include "test_support.h"

namespace {

using console_test::hex_bytes;
using console_test::t_child;
using console_test::t_fd;
using console_test::t_process;
using t_clock = std::chrono::steady_clock;

// Long enough for a slow machine; a correct program answers in milliseconds.
constexpr auto patience = std::chrono::seconds(10);

std::string failures;

void fail(const std::string& text) { failures += text + "\n"; }

// The answers as they are typed: each chunk ends with a line that holds a token (a byte above
// 0x20), so that the program has a whole number to read and something new to ask afterwards.
// Blank lines go with the line after them; blank lines at the end make a chunk of their own.
std::vector<std::string> answers(const std::string& input) {
  std::vector<std::string> chunks;
  std::string chunk;
  bool token = false;
  for (const char c : input) {
    chunk += c;
    if (static_cast<unsigned char>(c) > 0x20) token = true;
    if (c == '\n' && token) {
      chunks.push_back(chunk);
      chunk.clear();
      token = false;
    }
  }
  if (!chunk.empty()) chunks.push_back(chunk);
  return chunks;
}

bool has_token(std::string_view text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) > 0x20) return true;
  }
  return false;
}

// Reads what is there without waiting; false once the other end has gone and all is read.
bool read_available(int fd, std::string& into) {
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0) {
      into.append(buffer, static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) return true;
    return false;  // 0: end of a pipe; EIO: a terminal whose last user has gone
  }
}

void read_to_end(int fd, std::string& into) {
  const int flags = fcntl(fd, F_GETFL);
  fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  while (read_available(fd, into)) {
  }
}

bool wait_readable(int fd, std::chrono::milliseconds timeout) {
  pollfd entry{fd, POLLIN, 0};
  return poll(&entry, 1, static_cast<int>(timeout.count())) > 0;
}

// The program waits in a read of its standard input: the system call it sits in, as the kernel
// shows it.
bool waits_for_input(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/syscall");
  long number = -1;
  std::string first_argument;
  if (!(file >> number >> first_argument)) return false;
  return number == SYS_read && first_argument == "0x0";
}

void check_end(t_process& child, const std::string& out, const std::string& err,
               const std::string& expected_out, const std::optional<std::string>& expected_err,
               const std::string& program_name) {
  if (out != expected_out) {
    fail("the output differs:\n  expected: " + hex_bytes(expected_out) +
         "\n  actual:   " + hex_bytes(out));
  }
  const console_test::t_ending ending = child.wait();
  if (ending.signal == SIGALRM) fail("the program did not end");
  const int code = ending.signal != 0 ? 128 + ending.signal : ending.exit_code;
  const int expected_code = expected_err ? 1 : 0;
  if (code != expected_code) {
    fail("exit code " + std::to_string(code) + ", expected " + std::to_string(expected_code));
  }
  if (expected_err ? !console_test::report_matches(*expected_err, err, program_name)
                   : !err.empty()) {
    fail("standard error differs: " + hex_bytes(err));
  }
}

int cannot(const char* what) {
  std::perror(what);
  return 2;
}

// The program with its standard streams, killed if it is still running after the patience.
t_child program_child(const char* program, int in, int out, int err) {
  return {program,
          {program},
          in,
          out,
          err,
          -1,
          static_cast<unsigned>(std::chrono::seconds(patience).count()),
          false};
}

termios plain_terminal() {
  termios settings{};
  settings.c_iflag = 0;  // no CR to LF, no flow control
  settings.c_oflag = 0;  // no LF to CR LF: the bytes reach the screen as written
  settings.c_cflag = CS8 | CREAD | CLOCAL;
  settings.c_lflag = ICANON;  // lines and Ctrl-D, but no echo, signals or editing keys
  for (cc_t& c : settings.c_cc) c = _POSIX_VDISABLE;
  settings.c_cc[VEOF] = 0x04;
  settings.c_cc[VMIN] = 1;
  cfsetispeed(&settings, B38400);
  cfsetospeed(&settings, B38400);
  return settings;
}

// Waits until the program waits for its next answer, and checks that the question is on the
// screen by then: new output since the last answer that ends with a colon, or the whole golden
// output when the program waits for Enter at its end. The output is taken for the program's own
// only while it is a prefix of the golden one; check_end shows any difference.
void expect_question(int master, t_process& child, std::string& screen, std::size_t answered_at,
                     const std::string& expected) {
  if (!failures.empty()) return;  // one late question is enough: no waiting for every later one
  const auto deadline = t_clock::now() + patience;
  for (;;) {
    read_available(master, screen);
    if (!expected.starts_with(screen) || child.ended()) return;
    const bool asked = (screen.size() > answered_at && screen.back() == ':') || screen == expected;
    if (asked && waits_for_input(child.pid())) {
      // What it wrote before it began to wait may still be on its way through the terminal.
      if (!wait_readable(master, std::chrono::milliseconds(20))) return;
      continue;
    }
    if (t_clock::now() > deadline) {
      fail("the program waits for an answer, the screen shows only: " + hex_bytes(screen));
      return;
    }
    wait_readable(master, std::chrono::milliseconds(5));
  }
}

int run_in_terminal(const char* program, const std::string& input, const std::string& expected_out,
                    const std::optional<std::string>& expected_err, const std::string& name) {
  console_test::t_pipe error = console_test::make_pipe();
  termios settings = plain_terminal();
  int master_fd = -1;
  int terminal_fd = -1;
  if (openpty(&master_fd, &terminal_fd, nullptr, &settings, nullptr) != 0) return cannot("openpty");
  const t_fd master(master_fd);
  fcntl(master.get(), F_SETFD, FD_CLOEXEC);
  t_fd terminal(terminal_fd);
  fcntl(terminal.get(), F_SETFD, FD_CLOEXEC);

  t_child started = program_child(program, terminal.get(), terminal.get(), error.write_end.get());
  started.terminal_session = true;
  t_process child = console_test::start_child(started);
  // The program's end must close the terminal's last descriptor, so that reading it ends.
  terminal = t_fd();
  error.write_end = t_fd();
  fcntl(master.get(), F_SETFL, fcntl(master.get(), F_GETFL) | O_NONBLOCK);

  std::string screen;
  expect_question(master.get(), child, screen, 0, expected_out);
  for (const std::string& chunk : answers(input)) {
    if (child.ended()) break;
    const std::size_t answered_at = screen.size();
    if (write(master.get(), chunk.data(), chunk.size()) != static_cast<ssize_t>(chunk.size()))
      break;
    // A last line without its line end reaches the program only with the end of the input.
    if (has_token(chunk) && chunk.back() == '\n')
      expect_question(master.get(), child, screen, answered_at, expected_out);
  }
  // The end of the input: Ctrl-D at the start of a line, twice in case the last line has no end.
  if (!child.ended()) {
    if (write(master.get(), "\x04\x04", 2) < 0) fail("cannot type the end of the input");
  }
  child.wait();
  read_to_end(master.get(), screen);
  std::string err;
  read_to_end(error.read_end.get(), err);
  check_end(child, screen, err, expected_out, expected_err, name);
  return failures.empty() ? 0 : 1;
}

int run_with_pipes(const char* program, const std::string& input, const std::string& expected_out,
                   const std::optional<std::string>& expected_err, const std::string& name) {
  console_test::t_pipe in = console_test::make_pipe();
  console_test::t_pipe out = console_test::make_pipe();
  console_test::t_pipe error = console_test::make_pipe();
  t_process child = console_test::start_child(
      program_child(program, in.read_end.get(), out.write_end.get(), error.write_end.get()));
  in.read_end = t_fd();
  out.write_end = t_fd();
  error.write_end = t_fd();

  const auto deadline = t_clock::now() + patience;
  while (!waits_for_input(child.pid())) {
    if (child.ended() || t_clock::now() > deadline) {
      fail("the program never waited for its first answer");
      break;
    }
    usleep(1000);
  }
  int pending = 0;
  if (ioctl(out.read_end.get(), FIONREAD, &pending) != 0) return cannot("FIONREAD");
  if (pending != 0) {
    fail(std::to_string(pending) + " bytes reached the pipe before the first answer");
  }

  if (signal(SIGPIPE, SIG_IGN) == SIG_ERR) return cannot("signal");
  if (write(in.write_end.get(), input.data(), input.size()) < 0 && errno != EPIPE)
    fail("cannot write input");
  in.write_end = t_fd();
  std::string text, err;
  read_to_end(out.read_end.get(), text);
  read_to_end(error.read_end.get(), err);
  check_end(child, text, err, expected_out, expected_err, name);
  return failures.empty() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: " << argv[0] << " terminal|pipe <program> <case>\n";
    return 2;
  }
  const std::string mode = argv[1];
  const char* program = argv[2];
  const std::string golden = argv[3];
  const auto input = console_test::read_file(golden + ".in");
  const auto expected_out = console_test::read_file(golden + ".out");
  if (!input || !expected_out) {
    std::cerr << "no golden case " << golden << "\n";
    return 2;
  }
  const auto expected_err = console_test::read_file(golden + ".err");
  const std::string program_path = program;
  const std::string name = program_path.substr(program_path.rfind('/') + 1);

  const int result =
      mode == "terminal" ? run_in_terminal(program, *input, *expected_out, expected_err, name)
      : mode == "pipe"   ? run_with_pipes(program, *input, *expected_out, expected_err, name)
                         : 2;
  std::cerr << failures;
  return result;
}
