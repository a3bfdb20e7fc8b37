// SPDX-License-Identifier: MIT
// The console layer on a POSIX system: file descriptors 0, 1 and 2, errno values as error
// numbers, and the report passed to standard error as it is.
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "console/os.h"

namespace console {

const int no_progress_error = EIO;

namespace {

// A stream that the process shares with others may have been left non-blocking by one of them
// (an event-driven parent sets its pipes so). Its EAGAIN means "not now", not a refusal: the
// program waits for the stream as it would have in a blocking call. The error number of a wait
// that fails, 0 once the stream is ready. Out of line, so that the reads and writes of the common
// case keep their lean frames.
[[gnu::cold, gnu::noinline]] int wait_until_ready(int fd, short events) {
  pollfd stream{fd, events, 0};
  while (poll(&stream, 1, -1) < 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

bool not_now(int error) { return error == EAGAIN || error == EWOULDBLOCK; }

class t_posix_os final : public t_os {
 public:
  explicit t_posix_os(std::string invoked_as) : invoked_as_(std::move(invoked_as)) {
    // A reader that has gone or a file size limit must give a failure report, not kill the
    // process: with the two signals blocked the write fails with EPIPE or EFBIG instead. One
    // call blocks both; the process starts no other program that could inherit the mask.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGPIPE);
    sigaddset(&signals, SIGXFSZ);
    (void)sigprocmask(SIG_BLOCK, &signals, nullptr);
  }

  t_stream_kind output_kind() override {
    struct stat status {};
    if (fstat(STDOUT_FILENO, &status) != 0) return t_stream_kind::unopenable;
    return S_ISCHR(status.st_mode) ? t_stream_kind::character_device : t_stream_kind::other;
  }

  bool input_openable() override {
    struct stat status {};
    return fstat(STDIN_FILENO, &status) == 0;
  }

  t_io_result read_input(char* buffer, std::size_t size) override {
    for (;;) {
      const ssize_t n = read(STDIN_FILENO, buffer, size);
      if (n >= 0) return {static_cast<std::size_t>(n), 0};
      if (not_now(errno)) {
        if (const int error = wait_until_ready(STDIN_FILENO, POLLIN)) return {0, error};
      } else if (errno != EINTR) {
        return {0, errno};
      }
    }
  }

  t_io_result write_output(const char* data, std::size_t size) override {
    for (;;) {
      const ssize_t n = write(STDOUT_FILENO, data, size);
      if (n >= 0) return {static_cast<std::size_t>(n), 0};
      if (not_now(errno)) {
        if (const int error = wait_until_ready(STDOUT_FILENO, POLLOUT)) return {0, error};
      } else if (errno != EINTR) {
        return {0, errno};
      }
    }
  }

  void write_report(std::string_view report) override {
    while (!report.empty()) {
      const ssize_t n = write(STDERR_FILENO, report.data(), report.size());
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && not_now(errno) && wait_until_ready(STDERR_FILENO, POLLOUT) == 0) continue;
      if (n <= 0) return;
      report.remove_prefix(static_cast<std::size_t>(n));
    }
  }

  std::string program_name() override {
    std::string path = invoked_as_;
    if (path.empty()) {
      // Started with no argv[0]: the name of the file the system ran instead.
      char target[4096];
      const ssize_t n = readlink("/proc/self/exe", target, sizeof target);
      if (n > 0) path.assign(target, static_cast<std::size_t>(n));
    }
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
  }

  std::string_view error_message(int error) override {
    switch (error) {
      case ENOENT:
        return "File not found";
      case ENOTDIR:
        return "Invalid filename";
      case EMFILE:
      case ENFILE:
        return "Too many open files";
      case EACCES:
      case EPERM:
        return "File access denied";
      default:
        return {};
    }
  }

  [[noreturn]] void exit_process(int code) override { std::exit(code); }

 private:
  std::string invoked_as_;
};

}  // namespace

t_os& native_os(int argc, char** argv) {
  static t_posix_os os(argc > 0 && argv != nullptr && argv[0] != nullptr ? argv[0] : "");
  return os;
}

}  // namespace console
