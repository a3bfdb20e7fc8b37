// SPDX-License-Identifier: MIT
#include "child_process.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <system_error>

extern char** environ;

namespace console_test {
namespace {

[[noreturn]] void fail(const std::string& what) {
  throw std::system_error(errno, std::generic_category(), what);
}

}  // namespace

t_fd& t_fd::operator=(t_fd&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) close(fd_);
    fd_ = other.release();
  }
  return *this;
}

t_fd::~t_fd() {
  if (fd_ >= 0) close(fd_);
}

int t_fd::release() {
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

t_fd memory_file(std::string_view content) {
  t_fd fd(memfd_create("stream", MFD_CLOEXEC));
  if (fd.get() < 0) fail("memfd_create");
  append_file(fd, content);
  return fd;
}

void append_file(const t_fd& fd, std::string_view content) {
  lseek(fd.get(), 0, SEEK_END);
  while (!content.empty()) {
    const ssize_t n = write(fd.get(), content.data(), content.size());
    if (n <= 0) fail("write to a memory file");
    content.remove_prefix(static_cast<std::size_t>(n));
  }
  lseek(fd.get(), 0, SEEK_SET);
}

std::string file_content(const t_fd& fd) {
  struct stat status {};
  fstat(fd.get(), &status);
  std::string content(static_cast<std::size_t>(status.st_size), '\0');
  std::size_t done = 0;
  while (done < content.size()) {
    const ssize_t n =
        pread(fd.get(), content.data() + done, content.size() - done, static_cast<off_t>(done));
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  content.resize(done);
  return content;
}

t_pipe make_pipe() {
  int ends[2] = {-1, -1};
  if (pipe2(ends, O_CLOEXEC) != 0) fail("pipe2");
  return {t_fd(ends[0]), t_fd(ends[1])};
}

t_fd open_path(const char* path, int flags) {
  t_fd fd(open(path, flags | O_CLOEXEC));
  if (fd.get() < 0) fail(path);
  return fd;
}

namespace {

// In the child, between fork and exec: only async-signal-safe calls. Every descriptor the test
// opened is close-on-exec, so only the three set up here reach the program.
[[noreturn]] void become(const t_child& child, const char* path, char** argv) {
  // Lift the sources above 2 first, so that placing one cannot overwrite another.
  int sources[3] = {child.in, child.out, child.err};
  for (int& fd : sources) {
    if (fd >= 0) fd = fcntl(fd, F_DUPFD_CLOEXEC, 3);
  }
  for (int target = 0; target < 3; ++target) {
    if (sources[target] >= 0) {
      dup2(sources[target], target);
    } else {
      close(target);
    }
  }
  if (child.terminal_session) {
    setsid();
    ioctl(STDIN_FILENO, TIOCSCTTY, 0);
  }

  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  for (const int signal_number : {SIGPIPE, SIGXFSZ, SIGALRM})
    sigaction(signal_number, &action, nullptr);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);

  if (child.file_size_limit >= 0) {
    const rlimit limit{static_cast<rlim_t>(child.file_size_limit),
                       static_cast<rlim_t>(child.file_size_limit)};
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  alarm(child.timeout_seconds);  // kept across execve
  execve(path, argv, environ);
  _exit(127);
}

#ifdef CHILD_EMULATOR
// A cross build's tests run under the emulator (qemu-user), and start the programs through it too:
// with no binfmt handler the system cannot start a program for another CPU. qemu's -0 gives the
// program the argv[0] it would have had; an empty one stands for none, which qemu cannot give.
const char* const emulator[] = {CHILD_EMULATOR};
#endif

}  // namespace

t_process start_child(const t_child& child) {
  std::vector<char*> argv;
  const auto add = [&](const std::string& argument) {
    argv.push_back(const_cast<char*>(argument.c_str()));
  };
#ifdef CHILD_EMULATOR
  std::vector<std::string> prefix(std::begin(emulator), std::end(emulator));
  prefix.insert(prefix.end(),
                {"-0", child.arguments.empty() ? "" : child.arguments[0], child.program});
  for (const auto& argument : prefix) add(argument);
  for (std::size_t i = 1; i < child.arguments.size(); ++i) add(child.arguments[i]);
#else
  for (const auto& argument : child.arguments) add(argument);
#endif
  argv.push_back(nullptr);

#ifdef CHILD_EMULATOR
  const char* const path = emulator[0];
#else
  const char* const path = child.program.c_str();
#endif

  const pid_t pid = fork();
  if (pid == 0) become(child, path, argv.data());
  if (pid < 0) fail("fork");
  return t_process(pid);
}

t_ending run_child(const t_child& child) { return start_child(child).wait(); }

t_process::~t_process() {
  if (!ending_) wait();
}

bool t_process::reap(bool block) {
  int status = 0;
  rusage usage{};
  pid_t result = 0;
  while ((result = wait4(pid_, &status, block ? 0 : WNOHANG, &usage)) < 0 && errno == EINTR) {
  }
  if (result != pid_) return false;
  t_ending ending;
  if (WIFEXITED(status)) ending.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) ending.signal = WTERMSIG(status);
  ending.max_rss_kb = usage.ru_maxrss;
  ending_ = ending;
  return true;
}

bool t_process::ended() { return ending_ || reap(false); }

t_ending t_process::wait() {
  if (!ending_ && !reap(true)) ending_ = t_ending{};
  return *ending_;
}

}  // namespace console_test
