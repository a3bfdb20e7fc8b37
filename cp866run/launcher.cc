// SPDX-License-Identifier: MIT
// The launcher's run: the program started on a pseudo-terminal below a session leader, the relay
// between the two terminals, and the end as the program's.
#include "cp866run/launcher.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <system_error>

#include "cp866run/charset.h"
#include "cp866run/converter.h"
#include "cp866run/outer_terminal.h"
#include "cp866run/relay.h"
#include "cp866run/scope_guard.h"
#include "cp866run/session_leader.h"
#include "cp866run/signals.h"
#include "cp866run/system.h"

namespace cp866run {
namespace {

constexpr int k_screen = STDOUT_FILENO;

// Whether the descriptor is at the same terminal as the screen.
bool at_screen(int descriptor) {
  struct stat screen {};
  struct stat other {};
  return isatty(descriptor) && fstat(k_screen, &screen) == 0 && fstat(descriptor, &other) == 0 &&
         S_ISCHR(other.st_mode) && other.st_rdev == screen.st_rdev;
}

// A standard stream that the launcher was started with closed: /dev/null in its place while the
// launcher runs, so that no descriptor it makes takes that number, and `closed` set, so that the
// program gets it closed again. False, having said why, where that fails.
bool hold_if_closed(int descriptor, bool& closed) {
  closed = fcntl(descriptor, F_GETFD) < 0 && errno == EBADF;
  if (!closed) return true;
  // The lowest free number: this one, as the lower ones are open.
  int held = open("/dev/null", O_RDWR | O_CLOEXEC);
  if (!succeeded(held, "open /dev/null")) return false;
  if (held == descriptor) return true;
  say_line("/dev/null: not opened in place of a closed standard stream");
  return false;
}

// A copy of a standard stream for the program, under another number; -1 where none is kept.
bool keep_for_program(int descriptor, bool wanted, int& kept) {
  if (!wanted) return true;
  kept = fcntl(descriptor, F_DUPFD_CLOEXEC, 3);
  return succeeded(kept, "fcntl");
}

bool make_pipe(int ends[2]) { return succeeded(pipe2(ends, O_CLOEXEC | O_NONBLOCK), "pipe"); }

// Our own descriptor, closed once no longer needed: a failure could only be a bad number.
void close_own(int descriptor) {
  if (descriptor >= 0) (void)close(descriptor);
}

struct t_end {
  int status = 0;
  bool typed = false;  // the signal that ended the program was sent by a key typed
};

// The keys that the program left unread, given back to the terminal in its own character set.
void give_back(t_outer_terminal& terminal, t_relay& relay, const char* charset) {
  try {
    t_converter back(t_direction::to_terminal, charset);
    std::string keys;
    back.convert(relay.unread_keys(), keys);
    terminal.give_back(keys);
  } catch (const std::system_error&) {
    // The same set converted both ways already: not met.
  }
}

// The run, all that it made undone on every way out; nullopt when it could not start (said).
std::optional<t_end> run(char** argv, const char* charset, t_converter& screen, t_converter& keys) {
  t_session session;
  session.argv = argv;
  if (!hold_if_closed(STDIN_FILENO, session.in_closed) ||
      !hold_if_closed(STDERR_FILENO, session.err_closed)) {
    return std::nullopt;
  }
  // The launcher's words, and those of its processes on the inner terminal (no such program,
  // say), go to its own standard error, never through the conversion for the screen.
  int words_copy = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
  if (!succeeded(words_copy, "fcntl")) return std::nullopt;
  set_words(words_copy);
  t_scope_guard words_back([words_copy] {
    set_words(STDERR_FILENO);
    close_own(words_copy);
  });

  t_outer_terminal terminal(at_screen(STDIN_FILENO));
  if (!terminal.open()) return std::nullopt;
  winsize size{};
  const bool sized = ioctl(k_screen, TIOCGWINSZ, &size) == 0;
  if (!keep_for_program(STDIN_FILENO, !terminal.keyboard() && !session.in_closed, session.in) ||
      !keep_for_program(STDERR_FILENO, !at_screen(STDERR_FILENO) && !session.err_closed,
                        session.err)) {
    return std::nullopt;
  }
  t_scope_guard streams_closed([&session] {
    close_own(session.in);
    close_own(session.err);
  });

  // Set before the program starts, so that not even its quickest end goes unheard.
  t_heard_signals heard;
  if (!heard.install()) return std::nullopt;
  session.original = heard.original();

  // Where what the program leaves unread cannot be given back, the keys are read only as it takes
  // them, and those left in the terminal must read as lines after it.
  const bool give_keys_back = terminal.can_give_back();
  if (!give_keys_back) terminal.keep_line_ends();
  const bool foreground = terminal.in_foreground();
  session.foreground = foreground;
  if (foreground && !terminal.enter()) return std::nullopt;
  // Typed before the launcher had the keyboard: echoed and edited already by the terminal, they
  // reach the inner one with its echo off; where they cannot be given back, only the first line,
  // the others left in the terminal to be read as the program takes them.
  std::string typed;
  keys.convert(terminal.typed_ahead(give_keys_back), typed);

  const termios modes = inner_modes(terminal.modes());
  termios quiet = modes;
  quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL);
  int master = -1;
  int slave = -1;
  if (!succeeded(openpty(&master, &slave, nullptr, typed.empty() ? &modes : &quiet,
                         sized ? &size : nullptr),
                 "openpty")) {
    return std::nullopt;
  }
  t_scope_guard inner_closed([&master, &slave] {
    close_own(master);
    close_own(slave);
  });
  if (!succeeded(fcntl(master, F_SETFD, FD_CLOEXEC), "fcntl") ||
      !succeeded(fcntl(slave, F_SETFD, FD_CLOEXEC), "fcntl") ||
      !succeeded(fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK), "fcntl")) {
    return std::nullopt;
  }
  if (!typed.empty()) {
    // poll() on the inner terminal's side has its line discipline take what is on the way.
    pollfd taken{slave, POLLIN, 0};
    if (!write_all(master, typed) || !succeeded(poll(&taken, 1, 0), "poll") ||
        !succeeded(tcsetattr(slave, TCSANOW, &modes), "tcsetattr")) {
      return std::nullopt;
    }
  }
  const char* inner_name = ttyname(slave);
  if (inner_name == nullptr) {
    say("ttyname", errno);
    return std::nullopt;
  }
  session.terminal = inner_name;

  int report[2];
  if (!make_pipe(report)) return std::nullopt;
  t_scope_guard report_closed([&report] {
    close_own(report[0]);
    close_own(report[1]);
  });
  session.launcher = getpid();
  session.report = report[1];

  // Blocked while the leader starts, so that its copies of the handlers never write into the
  // launcher's pipe.
  const sigset_t heard_signals = heard_set();
  if (!succeeded(sigprocmask(SIG_BLOCK, &heard_signals, &session.mask), "sigprocmask")) {
    return std::nullopt;
  }
  t_scope_guard unblocked([&session] {
    // Back to the mask it was started with, which sigprocmask takes.
    (void)sigprocmask(SIG_SETMASK, &session.mask, nullptr);
  });
  const pid_t leader = fork();
  if (leader == 0) {
    // The launcher's side of the inner terminal is the launcher's alone: kept here, it would keep
    // that terminal from hanging up when the launcher is gone (SIGKILL), and the program with it.
    close_own(master);
    close_own(heard.pipe());
    if (!succeeded(login_tty(slave), "login_tty")) _exit(125);
    lead_session(session);
  }
  if (!succeeded(leader, "fork")) return std::nullopt;
  unblocked.run();
  // Ours to keep: the master, and the inner side, which the relay reads what the program left
  // unread from, or bounds the keys read by.
  t_relay_ends ends{leader,    master, heard.pipe(),
                    report[0], slave,  !give_keys_back && terminal.keyboard()};
  slave = -1;
  master = -1;
  close_own(report[1]);
  report[1] = -1;
  streams_closed.run();

  t_relay relay(ends, terminal, screen, keys, foreground);
  t_end end;
  end.status = relay.run();
  if (give_keys_back) give_back(terminal, relay, charset);
  end.typed = WIFSIGNALED(end.status) && relay.typed(WTERMSIG(end.status));
  return end;
}

}  // namespace

int exec_program(char** argv) {
  execvp(argv[0], argv);
  int error = errno;
  say_line(std::string(argv[0]) + ": " + std::strerror(error));
  return error == ENOENT ? 127 : 126;
}

int run_on_terminal(char** argv, const char* charset) {
  // Both conversions are made before anything starts: without them the program runs as it is.
  std::optional<t_converter> screen;
  std::optional<t_converter> keys;
  try {
    screen.emplace(t_direction::to_terminal, charset);
    keys.emplace(t_direction::to_cp866, charset);
  } catch (const std::system_error& error) {
    say_line(std::string(error.what()) + "; the program runs without conversion");
    return exec_program(argv);
  }
  // The terminal restored and the signals back as they were before the launcher ends as the
  // program did.
  const std::optional<t_end> end = run(argv, charset, *screen, *keys);
  if (!end) return 125;
  if (WIFSIGNALED(end->status)) die_by(WTERMSIG(end->status), end->typed);
  return WEXITSTATUS(end->status);
}

}  // namespace cp866run
