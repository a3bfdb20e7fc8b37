// SPDX-License-Identifier: MIT
#include "cp866run/session_leader.h"

#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "cp866run/charset.h"
#include "cp866run/launcher.h"
#include "cp866run/signals.h"
#include "cp866run/system.h"

namespace cp866run {
namespace {

// The inner terminal, the leader's standard streams.
constexpr int k_terminal = STDIN_FILENO;

struct sigaction action_of(void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  return action;
}

// Whether a call on the inner terminal succeeded; a failure said but where the terminal has hung up
// (ENOTTY, EIO: the launcher is gone, and the program is being hung up).
bool on_terminal(int result, const char* what) {
  if (result >= 0) return true;
  if (errno != ENOTTY && errno != EIO) say(what, errno);
  return false;
}

// The program's side of the fork: its process group, the terminal if it is the foreground's, the
// launcher's signals and streams; then the program itself.
[[noreturn]] void start_program(const t_session& session) {
  // Both sides set the group and give it the terminal, whichever runs first.
  if (!succeeded(setpgid(0, 0), "setpgid") ||
      (session.foreground && !succeeded(tcsetpgrp(k_terminal, getpid()), "tcsetpgrp"))) {
    _exit(125);
  }
  const struct sigaction default_action = action_of(SIG_DFL);
  if (!succeeded(sigaction(SIGTTOU, &default_action, nullptr), "sigaction")) _exit(125);
  for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
    if (heard(signal_number) &&
        !succeeded(sigaction(signal_number, &session.original[signal_number], nullptr),
                   "sigaction")) {
      _exit(125);
    }
  }
  // The streams that are not at the terminal go to the program as they are, and a closed one stays
  // closed.
  if ((session.in >= 0 && !succeeded(dup2(session.in, STDIN_FILENO), "dup2")) ||
      (session.err >= 0 && !succeeded(dup2(session.err, STDERR_FILENO), "dup2")) ||
      (session.in_closed && !succeeded(close(STDIN_FILENO), "close")) ||
      (session.err_closed && !succeeded(close(STDERR_FILENO), "close")) ||
      !succeeded(setenv(k_terminal_variable, session.terminal.c_str(), 1), "setenv") ||
      !succeeded(sigprocmask(SIG_SETMASK, &session.mask, nullptr), "sigprocmask")) {
    _exit(125);
  }
  _exit(exec_program(session.argv));
}

}  // namespace

void lead_session(const t_session& session) {
  // The launcher's handlers, copied by the fork, are not this process's; its own signals are
  // taken one at a time by sigwaitinfo. Giving the terminal away from outside the foreground group
  // is otherwise stopped (SIGTTOU), and a report to a launcher that is gone would end it (SIGPIPE)
  // before it has hung up the program; the program gets both as the launcher was started with.
  const struct sigaction default_action = action_of(SIG_DFL);
  const struct sigaction ignore = action_of(SIG_IGN);
  for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
    if (heard(signal_number) &&
        !succeeded(sigaction(signal_number, &default_action, nullptr), "sigaction")) {
      _exit(125);
    }
  }
  sigset_t taken;
  sigemptyset(&taken);
  for (int signal_number : {SIGCHLD, SIGHUP, SIGTSTP, SIGUSR1, SIGUSR2}) {
    sigaddset(&taken, signal_number);
  }
  if (!succeeded(sigaction(SIGTTOU, &ignore, nullptr), "sigaction") ||
      !succeeded(sigaction(SIGPIPE, &ignore, nullptr), "sigaction") ||
      !succeeded(sigprocmask(SIG_BLOCK, &taken, nullptr), "sigprocmask")) {
    _exit(125);
  }
  pid_t program = fork();
  if (program < 0) {
    say("fork", errno);
    _exit(125);
  }
  if (program == 0) start_program(session);
  // EACCES: the program has set its group and run already.
  if (setpgid(program, program) != 0 && errno != EACCES) say("setpgid", errno);
  if (session.foreground && tcsetpgrp(k_terminal, program) != 0 && errno != EPERM) {
    say("tcsetpgrp", errno);
  }
  // The heard signals were blocked for the fork; from here on only those that sigwaitinfo takes.
  if (!succeeded(sigprocmask(SIG_SETMASK, &taken, nullptr), "sigprocmask")) {
    // Nothing to lead it with: the program goes as it came.
    (void)kill(-program, SIGKILL);
    _exit(125);
  }
  bool stopped = false;
  // The program stopped by the leader itself, so that a read it was blocked in begins again and
  // meets the terminal's new foreground: a stop of no one else's, neither told nor kept.
  bool nudged = false;
  // kill() to the program's group below fails only once the group is gone, which the next SIGCHLD
  // tells.
  for (;;) {
    siginfo_t info{};
    const int signal_number = sigwaitinfo(&taken, &info);
    if (signal_number < 0) continue;  // EINTR: a signal not taken here, a stop, say
    switch (signal_number) {
      case SIGHUP:
        (void)kill(-program, SIGHUP);
        (void)kill(-program, SIGCONT);
        break;
      case SIGTSTP:
        // From outside, sent to the launcher, which stands for the program's first process: that
        // one alone stops, as it would at the terminal (its other processes go on).
        (void)kill(program, SIGTSTP);
        break;
      case SIGUSR1:
      case SIGUSR2:
        // The launcher's word alone: the same signals from anyone else (pkill -USR1 cp866run, which
        // finds this process by its name too) are no word of its.
        if (info.si_code != SI_USER || info.si_pid != session.launcher) break;
        on_terminal(tcsetpgrp(k_terminal, signal_number == SIGUSR1 ? program : getpgrp()),
                    "tcsetpgrp");
        if (stopped) {
          (void)kill(-program, SIGCONT);
        } else if (signal_number == SIGUSR2 && !nudged) {
          // Taken from a program that runs (the launcher stopped alone, by SIGSTOP, then bg): a
          // read it is in already would go on in the background, where the system checks only as
          // a read begins. Stopped and continued, it reads again, and stops as a background job.
          nudged = kill(-program, SIGSTOP) == 0;
        }
        break;
      default:  // SIGCHLD
        for (;;) {
          int status = 0;
          pid_t waited = waitpid(program, &status, WNOHANG | WUNTRACED | WCONTINUED);
          if (waited < 0 && errno == EINTR) continue;
          if (waited != program) break;
          if (WIFSTOPPED(status) && nudged && WSTOPSIG(status) == SIGSTOP) {
            nudged = false;
            (void)kill(-program, SIGCONT);
          } else if (WIFSTOPPED(status)) {
            stopped = true;
            auto stop = static_cast<unsigned char>(WSTOPSIG(status));
            // EPIPE (SIGPIPE is ignored here): the launcher is gone, and nobody is to be told.
            (void)write_all(session.report, std::string_view(reinterpret_cast<char*>(&stop), 1));
          } else if (WIFCONTINUED(status)) {
            stopped = false;
          } else {
            if (WIFEXITED(status)) _exit(WEXITSTATUS(status));
            die_by(WTERMSIG(status), false);
          }
        }
    }
  }
}

}  // namespace cp866run
