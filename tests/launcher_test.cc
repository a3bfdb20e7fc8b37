// SPDX-License-Identifier: MIT
// The launcher cp866run as a process, its standard output a pseudo-terminal that the test holds:
// every byte of the program's output reaches a screen that reads slowly, is non-blocking, or takes
// output only after the program has ended; a screen that goes away hangs up the program, and the
// launcher ends only after it. Linux only; the launcher's path is CP866RUN_PATH.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;

struct t_launcher {
  pid_t pid = -1;
  int screen = -1;  // the test's side of the launcher's terminal
};

// Starts `cp866run sh -c <script>` in a session of its own, in a UTF-8 locale, its standard
// output and error a new pseudo-terminal in raw mode (non-blocking if asked), standard input
// /dev/null or, for a keyboard, the same terminal.
t_launcher start(const std::string& script, bool non_blocking, bool keyboard = false) {
  int master = -1;
  int slave = -1;
  termios modes{};
  cfmakeraw(&modes);
  winsize size{25, 80, 0, 0};
  if (openpty(&master, &slave, nullptr, &modes, &size) != 0) return {};
  pid_t pid = fork();
  if (pid == 0) {
    setsid();
    // A UTF-8 screen, whatever the locale the tests run in: the launcher converts for it.
    setenv("LC_ALL", "C.UTF-8", 1);
    int null = open("/dev/null", O_RDONLY);
    if (non_blocking) fcntl(slave, F_SETFL, fcntl(slave, F_GETFL) | O_NONBLOCK);
    dup2(keyboard ? slave : null, STDIN_FILENO);
    dup2(slave, STDOUT_FILENO);
    dup2(slave, STDERR_FILENO);
    close(master);
    execl(CP866RUN_PATH, "cp866run", "sh", "-c", script.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(slave);
  return {pid, master};
}

// Reads the screen until the launcher's side is closed (EIO), or 30 seconds have passed.
std::string read_screen(int screen) {
  std::string shown;
  const auto until = std::chrono::steady_clock::now() + 30s;
  while (std::chrono::steady_clock::now() < until) {
    pollfd ready{screen, POLLIN, 0};
    if (poll(&ready, 1, 100) <= 0) continue;
    char buffer[65536];
    ssize_t count = read(screen, buffer, sizeof buffer);
    if (count <= 0) break;
    shown.append(buffer, static_cast<std::size_t>(count));
  }
  return shown;
}

// Waits up to 30 seconds for the launcher's end; its wait status, or -1.
int wait_launcher(pid_t pid) {
  for (int tries = 0; tries < 3000; ++tries) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) return status;
    std::this_thread::sleep_for(10ms);
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return -1;
}

std::string repeated(const std::string& text, std::size_t times) {
  std::string all;
  for (std::size_t i = 0; i < times; ++i) all += text;
  return all;
}

// 300,000 а (byte A0 in CP866, D0 B0 in UTF-8) and a mark, written at once, far more than the two
// terminals' buffers hold; then the program marks its end in a file and ends.
constexpr int k_letters = 300000;

class SlowScreen : public testing::TestWithParam<bool> {};

TEST_P(SlowScreen, ShowsEveryByteTheProgramWroteBeforeItEnded) {
  char folder[] = "/tmp/launcher_test.XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string done = std::string(folder) + "/done";
  t_launcher launcher =
      start("head -c " + std::to_string(k_letters) +
                " /dev/zero | tr '\\000' '\\240'; printf END; : >" + done + "; exit 4",
            GetParam());
  ASSERT_GT(launcher.pid, 0);
  // The screen takes nothing for a while (the launcher's writes wait, or fail with EAGAIN), then
  // a little at a time until the program has written everything, then nothing again while it
  // ends: much of its output is then still on the way.
  std::this_thread::sleep_for(300ms);
  std::string shown;
  for (int tries = 0; tries < 20000 && access(done.c_str(), F_OK) != 0; ++tries) {
    pollfd ready{launcher.screen, POLLIN, 0};
    if (poll(&ready, 1, 1) <= 0) continue;
    char buffer[4096];
    ssize_t count = read(launcher.screen, buffer, sizeof buffer);
    if (count <= 0) break;
    shown.append(buffer, static_cast<std::size_t>(count));
  }
  std::this_thread::sleep_for(300ms);
  shown += read_screen(launcher.screen);
  close(launcher.screen);
  int status = wait_launcher(launcher.pid);
  std::remove(done.c_str());
  rmdir(folder);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 4);
  EXPECT_EQ(shown.size(), 2u * k_letters + 3);
  EXPECT_TRUE(shown == repeated("а", k_letters) + "END")
      << "the end shown: " << shown.substr(shown.size() - 20);
}

INSTANTIATE_TEST_SUITE_P(Launcher, SlowScreen, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& param) {
                           return param.param ? "NonBlocking" : "Blocking";
                         });

// How much a pseudo-terminal in raw mode takes from its program's side while nothing reads it, in
// blocking writes of 4095 bytes, as the launcher and the program write: a child writes until it
// waits, telling the total after each write.
std::size_t pty_capacity() {
  int master = -1;
  int slave = -1;
  termios modes{};
  cfmakeraw(&modes);
  int totals[2];
  if (openpty(&master, &slave, nullptr, &modes, nullptr) != 0 || pipe(totals) != 0) return 0;
  pid_t writer = fork();
  if (writer == 0) {
    const std::string block(4095, 'a');
    std::size_t taken = 0;
    while (write(slave, block.data(), block.size()) > 0) {
      taken += block.size();
      if (write(totals[1], &taken, sizeof taken) != sizeof taken) _exit(1);
    }
    _exit(0);
  }
  close(totals[1]);
  std::this_thread::sleep_for(300ms);
  kill(writer, SIGKILL);
  waitpid(writer, nullptr, 0);
  std::size_t taken = 0;
  std::size_t last = 0;
  while (read(totals[0], &last, sizeof last) == sizeof last) taken = last;
  close(totals[0]);
  close(slave);
  close(master);
  return taken;
}

// The program writes more than the screen takes and the launcher holds (its read of 4096 bytes),
// but less than that and its own terminal's share; then, after a pause, a mark, and ends at once,
// while the launcher still waits for the screen: its end is heard before the rest of its output
// is read, which must then all be read.
TEST(Launcher, ShowsTheOutputLeftOnTheWayWhenTheProgramEnds) {
  const std::size_t capacity = pty_capacity();
  ASSERT_GT(capacity, 0u);
  const std::size_t letters = capacity + 4096 + capacity / 2;
  t_launcher launcher = start("head -c " + std::to_string(letters) +
                                  " /dev/zero | tr '\\000' a; sleep 1; printf END; exit 5",
                              false);
  ASSERT_GT(launcher.pid, 0);
  std::this_thread::sleep_for(2500ms);
  std::string shown = read_screen(launcher.screen);
  close(launcher.screen);
  int status = wait_launcher(launcher.pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 5);
  EXPECT_EQ(shown.size(), letters + 3);
  EXPECT_TRUE(shown == std::string(letters, 'a') + "END")
      << "the end shown: " << shown.substr(shown.size() < 20 ? 0 : shown.size() - 20);
}

// A paste far larger than anything reads, to a program that reads nothing: the launcher takes no
// more than its bound (and the terminals' buffers) of it, while the screen is read all along.
TEST(Launcher, TakesABoundedPartOfKeysThatTheProgramDoesNotRead) {
  t_launcher launcher = start("sleep 3", false, true);
  ASSERT_GT(launcher.pid, 0);
  ASSERT_EQ(fcntl(launcher.screen, F_SETFL, fcntl(launcher.screen, F_GETFL) | O_NONBLOCK), 0);
  const std::string keys(65536, 'x');
  std::size_t taken = 0;
  const auto until = std::chrono::steady_clock::now() + 2s;
  while (std::chrono::steady_clock::now() < until && taken < 20u * 1024 * 1024) {
    char echo[65536];
    while (read(launcher.screen, echo, sizeof echo) > 0) {
    }
    ssize_t written = write(launcher.screen, keys.data(), keys.size());
    if (written > 0) {
      taken += static_cast<std::size_t>(written);
    } else {
      std::this_thread::sleep_for(1ms);
    }
  }
  EXPECT_LT(taken, 4u * 1024 * 1024) << "the launcher took " << taken << " bytes of keys";
  kill(launcher.pid, SIGTERM);
  int status = wait_launcher(launcher.pid);
  close(launcher.screen);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
}

// The program writes a line every 50 ms and, hung up, takes a second to end: the launcher whose
// screen has gone must hang it up and end only after it, with its status.
TEST(Launcher, AScreenGoneHangsUpTheProgramAndEndsAfterIt) {
  char folder[] = "/tmp/launcher_test.XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string pid_file = std::string(folder) + "/pid";
  t_launcher launcher = start(
      "trap 'sleep 1; exit 3' HUP; echo $$ >" + pid_file + "; while :; do echo x; sleep 0.05; done",
      false);
  ASSERT_GT(launcher.pid, 0);
  pid_t program = 0;
  for (int tries = 0; tries < 1000 && program <= 0; ++tries) {
    std::this_thread::sleep_for(10ms);
    std::ifstream(pid_file) >> program;
  }
  ASSERT_GT(program, 0);
  char buffer[256];
  ASSERT_GT(read(launcher.screen, buffer, sizeof buffer), 0);
  close(launcher.screen);
  int status = wait_launcher(launcher.pid);
  bool program_alive = kill(program, 0) == 0;
  EXPECT_FALSE(program_alive) << "the launcher ended before the program";
  if (program_alive) kill(program, SIGKILL);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 3);
  std::remove(pid_file.c_str());
  rmdir(folder);
}

}  // namespace
