// SPDX-License-Identifier: MIT
// The launcher stands between the terminal and a pseudo-terminal whose other side is the program's
// terminal. Bytes are converted on the way and nothing else: echo, line editing and the keys that
// send signals are the inner terminal's line discipline's, as they would be at a real terminal,
// and the outer terminal is kept in raw mode so that it does none of that a second time. Towards
// the shell that started it, the launcher behaves as the program would: it stops with it, ends by
// the signal that ended it, and goes away with the terminal.
#include "cp866run/launcher.h"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <strings.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "cp866run/converter.h"

namespace cp866run {
namespace {

// Signals that the loop hears of through the pipe below. The first four end the launcher, as they
// would a program at the terminal, each after hanging up the program and restoring the terminal.
constexpr int k_heard_signals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGCHLD, SIGWINCH};
constexpr std::size_t k_heard_count = std::size(k_heard_signals);
// Keys typed ahead of a program that does not read them wait in memory up to this much; then the
// launcher stops reading the terminal until the program catches up.
constexpr std::size_t k_most_waiting_keys = 64 * 1024;
// After the program has ended, its output is read until its terminal is closed on its side, or
// until nothing more has come for this long (a process it left behind that keeps the terminal).
constexpr int k_drain_quiet_ms = 200;
// The terminal the program's output is shown at: standard output.
constexpr int k_screen = STDOUT_FILENO;

// The write end of the pipe through which the signal handler wakes the loop; non-blocking, so the
// handler never waits (a full pipe has enough wake-ups in it already).
int signal_pipe = -1;
// The dispositions the launcher was started with, which the program gets in turn.
struct sigaction original_actions[k_heard_count];
// Whether the launcher's words on standard error end lines with CR LF (the terminal is raw).
bool words_need_cr = false;

void pass_on(int signal_number) {
  int saved = errno;
  auto byte = static_cast<unsigned char>(signal_number);
  [[maybe_unused]] ssize_t written = write(signal_pipe, &byte, 1);
  errno = saved;
}

void say(const char* what, int error) {
  std::fprintf(stderr, "cp866run: %s: %s%s", what, std::strerror(error),
               words_need_cr ? "\r\n" : "\n");
}

// A system call's result checked: false, having said what failed, when it is negative.
bool succeeded(int result, const char* what) {
  if (result >= 0) return true;
  say(what, errno);
  return false;
}

bool ends_launcher(int signal_number) {
  return signal_number != SIGCHLD && signal_number != SIGWINCH;
}

// The heard signals sent to pass_on, but those that the launcher was started ignoring and that
// would end it: ignored, they are the program's to ignore too (nohup, a shell's background job).
bool install_handlers() {
  for (std::size_t i = 0; i < k_heard_count; ++i) {
    if (!succeeded(sigaction(k_heard_signals[i], nullptr, &original_actions[i]), "sigaction")) {
      return false;
    }
  }
  struct sigaction action {};
  action.sa_handler = pass_on;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (std::size_t i = 0; i < k_heard_count; ++i) {
    if (ends_launcher(k_heard_signals[i]) && original_actions[i].sa_handler == SIG_IGN) continue;
    if (!succeeded(sigaction(k_heard_signals[i], &action, nullptr), "sigaction")) return false;
  }
  return true;
}

void restore_signals() {
  for (std::size_t i = 0; i < k_heard_count; ++i) {
    succeeded(sigaction(k_heard_signals[i], &original_actions[i], nullptr), "sigaction");
  }
}

sigset_t heard_set() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal_number : k_heard_signals) sigaddset(&set, signal_number);
  return set;
}

// Ends the process as `signal_number` would have ended it, as shells do for a child that died of
// a signal: its handler the default, the signal unblocked, then sent to the process itself or, for
// a key typed at the terminal, to the process group, as the terminal sends it. The program left
// its own core file, if any; the launcher leaves none.
[[noreturn]] void die_by(int signal_number, bool whole_group) {
  rlimit no_core{0, 0};
  setrlimit(RLIMIT_CORE, &no_core);
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal_number, &action, nullptr);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal_number);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  if (whole_group) {
    kill(0, signal_number);
  } else {
    raise(signal_number);
  }
  // A signal that does not end a process (or that its parent ignores for it): the shells' number.
  _exit(128 + signal_number);
}

// Writes all of `bytes`, waiting where the descriptor is non-blocking; false on an error.
bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written >= 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
    } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
      pollfd ready{fd, POLLOUT, 0};
      if (poll(&ready, 1, -1) < 0 && errno != EINTR) return false;
    } else if (errno != EINTR) {
      return false;
    }
  }
  return true;
}

// Whether the descriptor is at the same terminal as the screen.
bool at_screen(int fd) {
  struct stat screen {};
  struct stat other {};
  return isatty(fd) && fstat(k_screen, &screen) == 0 && fstat(fd, &other) == 0 &&
         S_ISCHR(other.st_mode) && other.st_rdev == screen.st_rdev;
}

// The outer terminal: its modes as they were, raw mode while the keys typed are the launcher's.
class t_outer_terminal {
 public:
  t_outer_terminal(const termios& saved, bool keyboard) : saved_(saved), keyboard_(keyboard) {}
  ~t_outer_terminal() { leave(); }
  t_outer_terminal(const t_outer_terminal&) = delete;
  t_outer_terminal& operator=(const t_outer_terminal&) = delete;

  bool keyboard() const { return keyboard_; }

  bool enter() {
    if (!keyboard_ || raw_ || gone_) return true;
    termios raw = saved_;
    cfmakeraw(&raw);
    // Keys typed meanwhile are the program's: TCSADRAIN, not TCSAFLUSH.
    if (!succeeded(tcsetattr(k_screen, TCSADRAIN, &raw), "tcsetattr")) return false;
    raw_ = true;
    words_need_cr = isatty(STDERR_FILENO) != 0;
    return true;
  }

  void leave() {
    if (!raw_) return;
    raw_ = false;
    words_need_cr = false;
    if (tcsetattr(k_screen, TCSADRAIN, &saved_) != 0 && errno != EIO) say("tcsetattr", errno);
  }

  // The terminal has gone away: nothing is left to restore.
  void lost() {
    gone_ = true;
    raw_ = false;
    words_need_cr = false;
  }

  // Whether the launcher's process group is the terminal's foreground; true where the terminal
  // controls no job of the launcher's (a session of its own, setsid), where no one takes it away.
  bool in_foreground() const {
    pid_t foreground = tcgetpgrp(k_screen);
    return foreground < 0 || tcgetsid(k_screen) != getsid(0) || foreground == getpgrp();
  }

 private:
  termios saved_;
  bool keyboard_;
  bool raw_ = false;
  bool gone_ = false;
};

// The outer terminal's size given to the inner one, whose line discipline then sends SIGWINCH to
// the program.
void copy_size(int master) {
  winsize size{};
  if (ioctl(k_screen, TIOCGWINSZ, &size) == 0) ioctl(master, TIOCSWINSZ, &size);
}

// The program and the launcher's end of its terminal, and what passes between them.
class t_relay {
 public:
  t_relay(pid_t leader, int master, int signal_read, t_outer_terminal& terminal,
          t_converter& screen, t_converter& keys)
      : leader_(leader),
        master_(master),
        signal_read_(signal_read),
        terminal_(terminal),
        screen_(screen),
        keys_(keys),
        keys_open_(terminal.keyboard()) {}

  // Relays until the program has ended and its output is on the screen; the wait status of the
  // first process on the inner terminal, which ends as the program ended.
  int run() {
    while (!status_) {
      pollfd ready[3] = {
          {signal_read_, POLLIN, 0},
          {master_, static_cast<short>(POLLIN | (to_program_.empty() ? 0 : POLLOUT)), 0},
          {keys_open_ && to_program_.size() < k_most_waiting_keys ? STDIN_FILENO : -1, POLLIN, 0},
      };
      if (poll(ready, 3, -1) < 0) {
        if (errno == EINTR) continue;
        say("poll", errno);
        end_by(SIGHUP);
      }
      if (ready[0].revents != 0) hear_signals();
      if (status_) break;
      if ((ready[1].revents & POLLOUT) != 0) pass_keys();
      if ((ready[1].revents & (POLLIN | POLLHUP | POLLERR)) != 0 &&
          pass_output() == t_output::closed) {
        // The program's side of the terminal is closed: all that it wrote has been read.
        close_master();
        if (!status_) wait_for_program(0);
        break;
      }
      if ((ready[2].revents & (POLLIN | POLLHUP | POLLERR)) != 0) read_keys();
    }
    // Ended, perhaps with output still on its way: the rest of it.
    drain_output(k_drain_quiet_ms);
    close_master();
    return *status_;
  }

  // Whether the last key that sent the program a signal sent this one.
  bool typed(int signal_number) const { return typed_signal_ == signal_number; }

 private:
  void hear_signals() {
    unsigned char heard[64];
    ssize_t count = read(signal_read_, heard, sizeof heard);
    bool child = false;
    for (ssize_t i = 0; i < count; ++i) {
      int signal_number = heard[i];
      if (signal_number == SIGWINCH) {
        if (master_ >= 0) copy_size(master_);
      } else if (signal_number == SIGCHLD) {
        child = true;
      } else {
        end_by(signal_number);
      }
    }
    if (child) wait_for_program(WNOHANG | WUNTRACED);
  }

  // Reaps the program if it has ended; a program stopped (Ctrl+Z at the inner terminal) stops the
  // launcher's process group too, as the terminal stops a job, and goes on when the launcher does.
  void wait_for_program(int options) {
    int wait_status = 0;
    pid_t waited;
    do {
      waited = waitpid(leader_, &wait_status, options);
    } while (waited < 0 && errno == EINTR);
    if (waited != leader_) return;
    if (WIFSTOPPED(wait_status)) {
      stop_with_program();
      return;
    }
    status_ = wait_status;
  }

  void stop_with_program() {
    // The inner terminal's echo of ^Z goes before the shell's word that the job stopped.
    drain_output(0);
    terminal_.leave();
    int stop = SIGTSTP;
    for (;;) {
      // Returns once the group is continued (fg, bg, or kill, which continues a stopped job).
      kill(0, stop);
      // A signal that came meanwhile ends the launcher before it touches the terminal again.
      hear_signals();
      if (!terminal_.keyboard() || terminal_.in_foreground()) break;
      // Continued in the background, where reading the terminal stops a job.
      stop = SIGTTIN;
      poll(nullptr, 0, 100);
    }
    if (!terminal_.enter()) terminal_.leave();
    if (master_ >= 0) copy_size(master_);
    kill(leader_, SIGCONT);
  }

  enum class t_output { passed, none_now, closed };

  // Reads what the program wrote and puts it on the screen. The program's side closed (all its
  // descriptors of the terminal) reads as EIO.
  t_output pass_output() {
    if (master_ < 0) return t_output::closed;
    char buffer[4096];
    ssize_t count = read(master_, buffer, sizeof buffer);
    if (count < 0 && (errno == EINTR || errno == EAGAIN)) return t_output::none_now;
    if (count <= 0) return t_output::closed;
    std::string converted;
    screen_.convert(std::string_view(buffer, static_cast<std::size_t>(count)), converted);
    if (!gone_ && !write_all(k_screen, converted)) terminal_gone();
    return t_output::passed;
  }

  // Everything the program has written so far, and what comes within `quiet_ms` of the last read.
  void drain_output(int quiet_ms) {
    for (;;) {
      t_output output = pass_output();
      if (output == t_output::closed) return;
      if (output == t_output::none_now) {
        pollfd ready{master_, POLLIN, 0};
        int result;
        do {
          result = poll(&ready, 1, quiet_ms);
        } while (result < 0 && errno == EINTR);
        if (result <= 0) return;
      }
    }
  }

  void read_keys() {
    char buffer[4096];
    ssize_t count = read(STDIN_FILENO, buffer, sizeof buffer);
    if (count < 0 && (errno == EINTR || errno == EAGAIN)) return;
    if (count <= 0) {
      // A raw terminal reads nothing only when it has hung up: the keyboard is gone.
      terminal_gone();
      return;
    }
    keys_.convert(std::string_view(buffer, static_cast<std::size_t>(count)), to_program_);
  }

  void pass_keys() {
    ssize_t written = write(master_, to_program_.data(), to_program_.size());
    if (written <= 0) return;
    note_signal_keys(std::string_view(to_program_.data(), static_cast<std::size_t>(written)));
    to_program_.erase(0, static_cast<std::size_t>(written));
  }

  // Notes a key that the inner terminal turns into SIGINT or SIGQUIT, as its modes are now.
  void note_signal_keys(std::string_view keys) {
    termios modes{};
    if (tcgetattr(master_, &modes) != 0 || (modes.c_lflag & ISIG) == 0) return;
    for (char key : keys) {
      auto byte = static_cast<cc_t>(key);
      if (byte == _POSIX_VDISABLE) continue;
      if (byte == modes.c_cc[VINTR]) typed_signal_ = SIGINT;
      if (byte == modes.c_cc[VQUIT]) typed_signal_ = SIGQUIT;
    }
  }

  // As a shell's terminal going away does: the first process on the inner terminal passes SIGHUP
  // on to the program's process group, continued if it was stopped.
  void hang_up_program() {
    kill(leader_, SIGHUP);
    kill(leader_, SIGCONT);
  }

  // The terminal went away (it reads nothing, or takes no more output): the program is hung up
  // and its terminal closed, so that it reads nothing more either, and the launcher ends once it
  // has.
  void terminal_gone() {
    if (gone_) return;
    gone_ = true;
    keys_open_ = false;
    terminal_.lost();
    hang_up_program();
    close_master();
  }

  void close_master() {
    if (master_ < 0) return;
    close(master_);
    master_ = -1;
  }

  [[noreturn]] void end_by(int signal_number) {
    hang_up_program();
    terminal_.leave();
    die_by(signal_number, false);
  }

  pid_t leader_;
  int master_;
  int signal_read_;
  t_outer_terminal& terminal_;
  t_converter& screen_;
  t_converter& keys_;
  std::string to_program_;
  bool keys_open_;
  bool gone_ = false;
  int typed_signal_ = 0;
  std::optional<int> status_;
};

// The program's process group, for the session leader's handler of SIGHUP.
pid_t program_group = 0;

void pass_hangup(int) {
  int saved = errno;
  kill(-program_group, SIGHUP);
  kill(-program_group, SIGCONT);
  errno = saved;
}

// The first process on the inner terminal, which leads its session. The program runs in a
// process group of its own below it, in the foreground, as a shell with job control starts one:
// the kernel would discard Ctrl+Z (SIGTSTP) sent to a session leader's group, which no parent in
// the session could continue. A stopped program stops this process, which the launcher sees and
// stops in turn; the SIGCONT that the launcher then sends goes on to the program. SIGHUP (the
// launcher's, or the kernel's when the launcher's side closes) goes on to the program, as a shell
// passes it to its jobs. Ends as the program ends: its exit status, or the signal that ended it.
// Starts with the heard signals blocked and at their default actions, `mask` the mask to give
// the program.
[[noreturn]] void lead_session(char** argv, const sigset_t& mask) {
  // Giving the terminal to the program's group from outside the foreground is otherwise stopped.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  struct sigaction default_action = ignore;
  default_action.sa_handler = SIG_DFL;
  if (!succeeded(sigaction(SIGTTOU, &ignore, nullptr), "sigaction")) _exit(125);
  pid_t program = fork();
  if (program < 0) {
    say("fork", errno);
    _exit(125);
  }
  if (program == 0) {
    // Both sides set the group and give it the terminal, whichever runs first.
    if (!succeeded(setpgid(0, 0), "setpgid") ||
        !succeeded(tcsetpgrp(k_screen, getpid()), "tcsetpgrp") ||
        !succeeded(sigaction(SIGTTOU, &default_action, nullptr), "sigaction")) {
      _exit(125);
    }
    for (std::size_t i = 0; i < k_heard_count; ++i) {
      if (!succeeded(sigaction(k_heard_signals[i], &original_actions[i], nullptr), "sigaction")) {
        _exit(125);
      }
    }
    if (!succeeded(sigprocmask(SIG_SETMASK, &mask, nullptr), "sigprocmask")) _exit(125);
    _exit(exec_program(argv));
  }
  // EACCES: the program has set its group and run already.
  if (setpgid(program, program) != 0 && errno != EACCES) say("setpgid", errno);
  if (tcsetpgrp(k_screen, program) != 0 && errno != EPERM) say("tcsetpgrp", errno);
  program_group = program;
  struct sigaction hangup = ignore;
  hangup.sa_handler = pass_hangup;
  if (!succeeded(sigaction(SIGHUP, &hangup, nullptr), "sigaction")) {
    kill(-program, SIGKILL);
    _exit(125);
  }
  sigset_t heard = heard_set();
  if (!succeeded(sigprocmask(SIG_UNBLOCK, &heard, nullptr), "sigprocmask")) {
    kill(-program, SIGKILL);
    _exit(125);
  }
  for (;;) {
    int wait_status = 0;
    if (waitpid(program, &wait_status, WUNTRACED) < 0) {
      if (errno == EINTR) continue;
      _exit(125);
    }
    if (WIFEXITED(wait_status)) _exit(WEXITSTATUS(wait_status));
    if (WIFSIGNALED(wait_status)) die_by(WTERMSIG(wait_status), false);
    raise(SIGSTOP);
    tcsetpgrp(k_screen, program);
    kill(-program, SIGCONT);
  }
}

// The launcher's standard input and error where they are not at the terminal, kept for the
// program under other numbers (-1 for one at the terminal), or restored there in the child.
struct t_passed_streams {
  int in = -1;
  int err = -1;
};

bool keep_streams(t_passed_streams& passed, bool keyboard) {
  if (!keyboard && fcntl(STDIN_FILENO, F_GETFD) >= 0) {
    passed.in = fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 3);
    if (!succeeded(passed.in, "fcntl")) return false;
  }
  if (!at_screen(STDERR_FILENO) && fcntl(STDERR_FILENO, F_GETFD) >= 0) {
    passed.err = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    if (!succeeded(passed.err, "fcntl")) return false;
  }
  return true;
}

}  // namespace

bool is_cp866(const char* charset) {
  for (const char* name : {"CP866", "IBM866", "866", "CSIBM866", "IBM-866"}) {
    if (strcasecmp(charset, name) == 0) return true;
  }
  return false;
}

bool has_cyrillic(const char* charset) {
  try {
    t_converter screen(t_direction::to_terminal, charset);
    std::string shown;
    // ж, which a set without Cyrillic shows as '?'.
    screen.convert("\xa6", shown);
    return shown != "?";
  } catch (const std::system_error&) {
    return true;
  }
}

std::string charset_of_locale_name(std::string_view name) {
  const std::size_t dot = name.find('.');
  if (dot == std::string_view::npos) return "";
  std::string_view charset = name.substr(dot + 1);
  charset = charset.substr(0, charset.find('@'));
  // The C library's own spelling in locale names; iconv and the converter take the usual one.
  if (charset.size() == 4 && strncasecmp(charset.data(), "utf8", 4) == 0) return "UTF-8";
  return std::string(charset);
}

std::string terminal_charset() {
  if (std::setlocale(LC_ALL, "") != nullptr) return nl_langinfo(CODESET);
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* name = std::getenv(variable);
    if (name == nullptr || *name == '\0') continue;
    std::string charset = charset_of_locale_name(name);
    if (!charset.empty()) return charset;
    break;  // the locale that counts names no character set
  }
  return nl_langinfo(CODESET);
}

termios inner_modes(const termios& outer) {
  termios inner = outer;
  inner.c_iflag &= ~static_cast<tcflag_t>(IUTF8 | ISTRIP);
  inner.c_cflag = (inner.c_cflag & ~static_cast<tcflag_t>(CSIZE)) | CS8;
  return inner;
}

int exec_program(char** argv) {
  execvp(argv[0], argv);
  int error = errno;
  std::fprintf(stderr, "cp866run: %s: %s\n", argv[0], std::strerror(error));
  return error == ENOENT ? 127 : 126;
}

int run_on_terminal(char** argv, const char* charset) {
  termios saved{};
  if (tcgetattr(k_screen, &saved) != 0) {
    say("tcgetattr", errno);
    return 125;
  }
  winsize size{};
  bool sized = ioctl(k_screen, TIOCGWINSZ, &size) == 0;
  // Both conversions are made before anything starts: without them the program runs as it is.
  std::optional<t_converter> screen;
  std::optional<t_converter> keys;
  try {
    screen.emplace(t_direction::to_terminal, charset);
    keys.emplace(t_direction::to_cp866, charset);
  } catch (const std::system_error& error) {
    std::fprintf(stderr, "cp866run: %s; the program runs without conversion\n", error.what());
    return exec_program(argv);
  }

  const bool keyboard = at_screen(STDIN_FILENO);
  t_passed_streams passed;
  if (!keep_streams(passed, keyboard)) return 125;

  int signal_fds[2];
  if (!succeeded(pipe2(signal_fds, O_CLOEXEC | O_NONBLOCK), "pipe")) return 125;
  signal_pipe = signal_fds[1];
  // Set before the program starts, so that not even its quickest end goes unheard; blocked while
  // it starts, so that the child's copies of the handlers never write into this pipe.
  if (!install_handlers()) return 125;
  sigset_t heard = heard_set();
  sigset_t mask;
  if (!succeeded(sigprocmask(SIG_BLOCK, &heard, &mask), "sigprocmask")) return 125;

  t_outer_terminal terminal(saved, keyboard);
  if (!terminal.enter()) {
    restore_signals();
    sigprocmask(SIG_SETMASK, &mask, nullptr);
    return 125;
  }
  const termios modes = inner_modes(saved);
  int master = -1;
  pid_t leader = forkpty(&master, nullptr, &modes, sized ? &size : nullptr);
  if (leader == 0) {
    words_need_cr = false;
    struct sigaction default_action {};
    default_action.sa_handler = SIG_DFL;
    sigemptyset(&default_action.sa_mask);
    for (int signal_number : k_heard_signals) {
      if (!succeeded(sigaction(signal_number, &default_action, nullptr), "sigaction")) _exit(125);
    }
    // The streams that are not at the terminal go to the program as they are.
    if ((passed.in >= 0 && dup2(passed.in, STDIN_FILENO) < 0) ||
        (passed.err >= 0 && dup2(passed.err, STDERR_FILENO) < 0)) {
      say("dup2", errno);
      _exit(125);
    }
    lead_session(argv, mask);
  }
  int error = errno;
  if (passed.in >= 0) close(passed.in);
  if (passed.err >= 0) close(passed.err);
  if (leader < 0 || !succeeded(fcntl(master, F_SETFD, FD_CLOEXEC), "fcntl") ||
      !succeeded(fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK), "fcntl")) {
    if (leader < 0) say("forkpty", error);
    if (leader > 0) {
      kill(leader, SIGKILL);
      waitpid(leader, nullptr, 0);
    }
    terminal.leave();
    restore_signals();
    sigprocmask(SIG_SETMASK, &mask, nullptr);
    return 125;
  }
  sigprocmask(SIG_SETMASK, &mask, nullptr);

  t_relay relay(leader, master, signal_fds[0], terminal, *screen, *keys);
  const int status = relay.run();
  terminal.leave();
  restore_signals();
  if (WIFSIGNALED(status)) {
    int signal_number = WTERMSIG(status);
    die_by(signal_number, relay.typed(signal_number));
  }
  return WEXITSTATUS(status);
}

}  // namespace cp866run
