// SPDX-License-Identifier: MIT
// Runs a built program as a real process, with its standard streams set up the way a shell would
// (a file, a pipe, a directory, /dev/full, or closed), and tells how it ended. Linux only.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace console_test {

/// A file descriptor owned by the test, closed on destruction. -1 stands for a closed stream.
class t_fd {
 public:
  t_fd() = default;
  explicit t_fd(int fd) : fd_(fd) {}
  t_fd(t_fd&& other) noexcept : fd_(other.release()) {}
  t_fd& operator=(t_fd&& other) noexcept;
  t_fd(const t_fd&) = delete;
  t_fd& operator=(const t_fd&) = delete;
  ~t_fd();

  int get() const { return fd_; }
  int release();

 private:
  int fd_ = -1;
};

/// An anonymous in-memory file (a regular file to the program) holding `content`, positioned at
/// its start.
t_fd memory_file(std::string_view content = {});

/// Appends `content` at the end of the file `fd`, leaving it positioned at its start.
void append_file(const t_fd& fd, std::string_view content);

/// Everything written to the memory file `fd` so far.
std::string file_content(const t_fd& fd);

/// A pipe: [0] to read, [1] to write.
struct t_pipe {
  t_fd read_end;
  t_fd write_end;
};
t_pipe make_pipe();

/// Opens `path` with `flags`.
t_fd open_path(const char* path, int flags);

/// A program to start, and how.
struct t_child {
  std::string program;                 // path of the executable
  std::vector<std::string> arguments;  // argv; empty gives the program argc 0 and argv {NULL}
  int in = -1;                         // descriptors that become 0, 1 and 2; -1 leaves it closed
  int out = -1;
  int err = -1;
  long file_size_limit = -1;      // RLIMIT_FSIZE in bytes, as `ulimit -f` sets it; -1 for none
  unsigned timeout_seconds = 20;  // a program still running then is killed by SIGALRM
  bool terminal_session = false;  // a session of its own, standard input its controlling terminal
};

struct t_ending {
  int exit_code = -1;   // -1 when killed by a signal
  int signal = 0;       // the signal that killed it, 0 if it exited
  long max_rss_kb = 0;  // its peak resident memory
};

/// A started child, waited for at the latest on destruction.
class t_process {
 public:
  explicit t_process(int pid) : pid_(pid) {}
  t_process(const t_process&) = delete;
  t_process& operator=(const t_process&) = delete;
  ~t_process();

  int pid() const { return pid_; }

  /// Whether it has ended, without waiting for it.
  bool ended();

  /// Waits for its end and tells how it ended.
  t_ending wait();

 private:
  bool reap(bool block);

  int pid_;
  std::optional<t_ending> ending_;
};

/// Starts the child with SIGPIPE and SIGXFSZ at their default actions (whatever the test runner
/// has). Failures to set up a child throw std::system_error, as do those of the helpers above.
t_process start_child(const t_child& child);

/// Starts the child, waits for it and tells how it ended.
t_ending run_child(const t_child& child);

}  // namespace console_test
