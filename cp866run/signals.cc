// SPDX-License-Identifier: MIT
#include "cp866run/signals.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>

#include "cp866run/system.h"

namespace cp866run {
namespace {

// The pipe's write end; non-blocking, so the handler never waits (a full pipe has enough wake-ups
// in it already).
int signal_pipe = -1;

// A signal that the kernel sends for a fault of the process itself (a bad address, an illegal
// instruction) rather than one sent by kill() or the like.
bool is_fault(int signal_number, const siginfo_t* info) {
  switch (signal_number) {
    case SIGILL:
    case SIGTRAP:
    case SIGBUS:
    case SIGFPE:
    case SIGSEGV:
    case SIGSYS:
      return info->si_code > 0;
    default:
      return false;
  }
}

void pass_on(int signal_number, siginfo_t* info, void*) {
  int saved = errno;
  if (is_fault(signal_number, info)) {
    // The launcher's own fault: the default action, as the instruction runs again.
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    // A signal number that is valid, as the handler's own is: it does not fail.
    (void)sigaction(signal_number, &action, nullptr);
    errno = saved;
    return;
  }
  auto byte = static_cast<unsigned char>(signal_number);
  // A full pipe already wakes the loop; nothing else can fail here.
  (void)!write(signal_pipe, &byte, 1);
  errno = saved;
}

struct sigaction action_of(void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  return action;
}

// The system's signals below the real-time ones, and those real-time ones that the C library leaves
// to programs (it keeps the first few for itself).
bool exists(int signal_number) {
  return (signal_number > 0 && signal_number < 32) ||
         (signal_number >= SIGRTMIN && signal_number <= SIGRTMAX);
}

}  // namespace

bool ends_launcher(int signal_number) {
  switch (signal_number) {
    // The signals whose default action is to stop, to continue or nothing, and SIGKILL.
    case SIGKILL:
    case SIGSTOP:
    case SIGTSTP:
    case SIGTTIN:
    case SIGTTOU:
    case SIGCONT:
    case SIGCHLD:
    case SIGURG:
    case SIGWINCH:
      return false;
    default:
      return exists(signal_number);
  }
}

bool heard(int signal_number) {
  return ends_launcher(signal_number) || signal_number == SIGTSTP || signal_number == SIGCONT ||
         signal_number == SIGCHLD || signal_number == SIGWINCH;
}

bool t_heard_signals::install() {
  int ends[2];
  if (!succeeded(pipe2(ends, O_CLOEXEC | O_NONBLOCK), "pipe")) return false;
  read_end_ = ends[0];
  signal_pipe = ends[1];
  struct sigaction action {};
  action.sa_sigaction = pass_on;
  // Each handler runs with the others held back, so that the pipe has the signals in the order
  // the kernel delivers them: several pending at once (sent while the launcher was stopped) come
  // lowest number first, as they end a process that has no handlers; otherwise each new frame
  // would interrupt the last before it wrote, and the last delivered would be the first heard.
  action.sa_mask = heard_set();
  action.sa_flags = SA_RESTART | SA_SIGINFO;
  for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
    if (!heard(signal_number)) continue;
    if (!succeeded(sigaction(signal_number, nullptr, &original_[signal_number]), "sigaction")) {
      return false;
    }
    const bool may_ignore = ends_launcher(signal_number) || signal_number == SIGTSTP;
    if (may_ignore && original_[signal_number].sa_handler == SIG_IGN) continue;
    if (!succeeded(sigaction(signal_number, &action, nullptr), "sigaction")) return false;
    installed_[signal_number] = true;
  }
  return true;
}

void t_heard_signals::restore() {
  for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
    if (!installed_[signal_number]) continue;
    succeeded(sigaction(signal_number, &original_[signal_number], nullptr), "sigaction");
    installed_[signal_number] = false;
  }
  if (read_end_ >= 0) {
    // Closing a pipe of our own fails only for a bad descriptor, which it is not.
    (void)close(read_end_);
    (void)close(signal_pipe);
  }
  read_end_ = signal_pipe = -1;
}

t_heard_signals::~t_heard_signals() { restore(); }

sigset_t heard_set() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
    if (heard(signal_number)) sigaddset(&set, signal_number);
  }
  return set;
}

void die_by(int signal_number, bool whole_group) {
  // Each step fails only for a signal number out of range, which it is not; and there is no way
  // left but to end.
  rlimit no_core{0, 0};
  (void)setrlimit(RLIMIT_CORE, &no_core);
  const struct sigaction action = action_of(SIG_DFL);
  (void)sigaction(signal_number, &action, nullptr);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal_number);
  (void)sigprocmask(SIG_UNBLOCK, &set, nullptr);
  if (whole_group) {
    (void)kill(0, signal_number);
  } else {
    (void)raise(signal_number);
  }
  // A signal that does not end a process (or that its parent ignores for it): the shells' number.
  _exit(128 + signal_number);
}

void stop_by(int signal_number, bool alone) {
  const pid_t whom = alone ? getpid() : 0;
  if (signal_number == SIGSTOP) {
    succeeded(kill(whom, SIGSTOP), "kill");
    return;
  }
  // The launcher's own handler of SIGTSTP would take the stop for a request from outside.
  struct sigaction kept {};
  const struct sigaction stop = action_of(SIG_DFL);
  if (!succeeded(sigaction(signal_number, &stop, &kept), "sigaction")) return;
  succeeded(kill(whom, signal_number), "kill");
  succeeded(sigaction(signal_number, &kept, nullptr), "sigaction");
}

}  // namespace cp866run
