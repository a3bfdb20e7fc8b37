// SPDX-License-Identifier: MIT
// The first process on the inner terminal, which leads its session and runs the program as a
// shell with job control runs a job.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <string>

namespace cp866run {

/// What the session leader needs to start the program.
struct t_session {
  char** argv = nullptr;
  /// The signal mask and the heard signals' dispositions to give the program (by number, NSIG).
  sigset_t mask{};
  const struct sigaction* original = nullptr;
  /// Whether the program starts in the inner terminal's foreground: the launcher has the outer
  /// terminal in its own.
  bool foreground = true;
  /// The launcher's standard input and error where they are not at the terminal (a file, a pipe),
  /// kept under other numbers for the program, -1 for one at the terminal; or closed.
  int in = -1;
  int err = -1;
  bool in_closed = false;
  bool err_closed = false;
  /// The inner terminal's path, for k_terminal_variable.
  std::string terminal;
  /// The launcher, the one sender of SIGUSR1 and SIGUSR2 that the leader heeds.
  pid_t launcher = -1;
  /// The write end of a pipe to the launcher: a byte for each stop of the program, the signal that
  /// stopped it.
  int report = -1;
};

/// Leads the session of the inner terminal, which is its standard streams. The program runs in a
/// process group of its own below it, in the terminal's foreground where the launcher has the
/// outer terminal (the kernel would discard Ctrl+Z's SIGTSTP sent to a session leader's group,
/// which no one in the session could continue), and is taken as a shell takes a job:
///
/// - a stop of the program is reported through `report`;
/// - SIGUSR1 from the launcher gives the program the terminal, SIGUSR2 from it takes it away (the
///   launcher's own place at the outer one), each continuing the program if it is stopped; the
///   two from any other sender are ignored, so that no one outside moves the terminal, and the
///   launcher's own SIGUSR1 and SIGUSR2 from outside end it as they would the program; taken from
///   a program that runs, the program is stopped and continued, so that a read it is in begins
///   again in the background, and stops it;
/// - SIGTSTP (from outside, passed on by the launcher) stops the program's first process, as it
///   would the program run directly; SIGHUP (the launcher's, or the kernel's when the launcher's
///   side closes) hangs up the program's process group and continues it.
///
/// Ends as the program ended (its exit status, or the signal that ended it); the launcher then
/// reads the keys it left unread. Starts with the heard signals blocked.
[[noreturn]] void lead_session(const t_session& session);

}  // namespace cp866run
