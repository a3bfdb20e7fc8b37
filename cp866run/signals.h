// SPDX-License-Identifier: MIT
// The signals that the launcher hears of, through a pipe that its handlers write to, and the ways
// it ends or stops as the program did.
#pragma once

#include <signal.h>

namespace cp866run {

/// Whether a signal ends the launcher when it comes from outside: every one whose default action
/// ends a process (SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGALRM, SIGUSR1, SIGPIPE, the real-time
/// ones...) but SIGKILL. Heard, it ends the launcher as it would end a program at the terminal,
/// after the launcher has hung up the program and restored the terminal. A fault of the launcher's
/// own (SIGSEGV from the kernel, say) is not heard: it ends the launcher at once.
bool ends_launcher(int signal_number);

/// Whether the launcher hears a signal: those that end it, SIGTSTP from outside (which stops the
/// program and so the launcher), SIGCONT (it may have the terminal back), SIGCHLD (the first
/// process on the inner terminal has ended) and SIGWINCH (a new size).
bool heard(int signal_number);

/// The heard signals written, a byte each, to a non-blocking pipe that the relay polls. Those that
/// the launcher was started ignoring and that would end or stop it stay ignored: they are the
/// program's to ignore too (nohup, a shell's background job). The dispositions it was started with
/// are kept for the program, and put back when this goes.
class t_heard_signals {
 public:
  t_heard_signals() = default;
  ~t_heard_signals();
  t_heard_signals(const t_heard_signals&) = delete;
  t_heard_signals& operator=(const t_heard_signals&) = delete;

  /// Makes the pipe and sets the handlers; false, having said why, on a failure.
  bool install();
  /// The pipe's end to read the signals' numbers from.
  int pipe() const { return read_end_; }
  /// The dispositions that the launcher was started with, by signal number (those heard).
  const struct sigaction* original() const { return original_; }

 private:
  void restore();

  int read_end_ = -1;
  bool installed_[NSIG] = {};
  struct sigaction original_[NSIG] = {};
};

/// The heard signals, as a set.
sigset_t heard_set();

/// Ends the process as `signal_number` would have ended it, as shells do for a child that died of
/// a signal: its handler the default, the signal unblocked, then sent to the process itself or, for
/// a key typed at the terminal, to the process group, as the terminal sends it. The program left
/// its own core file, if any; the launcher leaves none.
[[noreturn]] void die_by(int signal_number, bool whole_group);

/// Stops the process group by `signal_number` (SIGTSTP, SIGTTIN, SIGTTOU or SIGSTOP), as the
/// program stopped, so that the shell tells the same; or, `alone`, the launcher alone, as a
/// signal from outside stopped the program alone (the rest of its job, `sh -c`, goes on). Returns
/// once continued, or at once where the system discards the stop (a group whose shell has gone).
void stop_by(int signal_number, bool alone);

}  // namespace cp866run
