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

void pass_on(int signal_number) {
  int saved = errno;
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

}  // namespace

bool ends_launcher(int signal_number) {
  return signal_number == SIGTERM || signal_number == SIGHUP || signal_number == SIGINT ||
         signal_number == SIGQUIT;
}

bool t_heard_signals::install() {
  int ends[2];
  if (!succeeded(pipe2(ends, O_CLOEXEC | O_NONBLOCK), "pipe")) return false;
  read_end_ = ends[0];
  signal_pipe = ends[1];
  for (std::size_t i = 0; i < k_heard_count; ++i) {
    if (!succeeded(sigaction(k_heard_signals[i], nullptr, &original_[i]), "sigaction")) {
      return false;
    }
  }
  const struct sigaction action = action_of(pass_on);
  for (; installed_ < k_heard_count; ++installed_) {
    const int signal_number = k_heard_signals[installed_];
    const bool may_ignore = ends_launcher(signal_number) || signal_number == SIGTSTP;
    if (may_ignore && original_[installed_].sa_handler == SIG_IGN) continue;
    if (!succeeded(sigaction(signal_number, &action, nullptr), "sigaction")) return false;
  }
  return true;
}

void t_heard_signals::restore() {
  for (std::size_t i = 0; i < installed_; ++i) {
    succeeded(sigaction(k_heard_signals[i], &original_[i], nullptr), "sigaction");
  }
  installed_ = 0;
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
  for (int signal_number : k_heard_signals) sigaddset(&set, signal_number);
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

void stop_by(int signal_number) {
  if (signal_number == SIGSTOP) {
    succeeded(kill(0, SIGSTOP), "kill");
    return;
  }
  // The launcher's own handler of SIGTSTP would take the stop for a request from outside.
  struct sigaction kept {};
  const struct sigaction stop = action_of(SIG_DFL);
  if (!succeeded(sigaction(signal_number, &stop, &kept), "sigaction")) return;
  succeeded(kill(0, signal_number), "kill");
  succeeded(sigaction(signal_number, &kept, nullptr), "sigaction");
}

}  // namespace cp866run
