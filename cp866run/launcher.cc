// SPDX-License-Identifier: MIT
// The launcher stands between the terminal and a pseudo-terminal whose other side is the program's
// terminal. Bytes are converted on the way and nothing else: echo, line editing and the keys that
// send signals are the inner terminal's line discipline's, as they would be at a real terminal,
// and the outer terminal is kept in raw mode so that it does none of that a second time.
#include "cp866run/launcher.h"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <strings.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
// Keys typed ahead of a program that does not read them wait in memory up to this much; then the
// launcher stops reading the terminal until the program catches up.
constexpr std::size_t k_most_waiting_keys = 64 * 1024;

// The write end of the pipe through which the signal handler wakes the loop; non-blocking, so the
// handler never waits (a full pipe has enough wake-ups in it already).
int signal_pipe = -1;

void pass_on(int signal_number) {
  int saved = errno;
  auto byte = static_cast<unsigned char>(signal_number);
  [[maybe_unused]] ssize_t written = write(signal_pipe, &byte, 1);
  errno = saved;
}

void say(const char* what, int error) {
  std::fprintf(stderr, "cp866run: %s: %s\r\n", what, std::strerror(error));
}

// Writes all of `bytes`, waiting where the descriptor is non-blocking; false on an error.
bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written >= 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
    } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
      pollfd ready{fd, POLLOUT, 0};
      poll(&ready, 1, -1);
    } else if (errno != EINTR) {
      return false;
    }
  }
  return true;
}

// The outer terminal in raw mode for as long as this lives, its modes as they were after.
class t_raw_mode {
 public:
  explicit t_raw_mode(const termios& saved) : saved_(saved) { enter(); }
  ~t_raw_mode() { leave(); }
  t_raw_mode(const t_raw_mode&) = delete;
  t_raw_mode& operator=(const t_raw_mode&) = delete;

  void enter() {
    termios raw = saved_;
    cfmakeraw(&raw);
    // Keys typed meanwhile are the program's: TCSADRAIN, not TCSAFLUSH.
    tcsetattr(STDIN_FILENO, TCSADRAIN, &raw);
  }
  void leave() { tcsetattr(STDIN_FILENO, TCSADRAIN, &saved_); }

 private:
  termios saved_;
};

// The outer terminal's size given to the inner one, whose line discipline then sends SIGWINCH to
// the program.
void copy_size(int master) {
  winsize size{};
  if (ioctl(STDIN_FILENO, TIOCGWINSZ, &size) == 0) ioctl(master, TIOCSWINSZ, &size);
}

int status_of(int wait_status) {
  return WIFSIGNALED(wait_status) ? 128 + WTERMSIG(wait_status) : WEXITSTATUS(wait_status);
}

void set_handlers(void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int signal_number : k_heard_signals) sigaction(signal_number, &action, nullptr);
}

// The program and the launcher's end of its terminal, and what passes between them.
class t_relay {
 public:
  t_relay(pid_t program, int master, t_raw_mode& raw_mode, t_converter& screen, t_converter& keys)
      : program_(program), master_(master), raw_mode_(raw_mode), screen_(screen), keys_(keys) {}

  // Relays until the program has ended and its output is on the screen; its exit status.
  int run(int signal_read) {
    while (!status_) {
      pollfd ready[3] = {
          {signal_read, POLLIN, 0},
          {master_, static_cast<short>(POLLIN | (to_program_.empty() ? 0 : POLLOUT)), 0},
          {keys_open_ && to_program_.size() < k_most_waiting_keys ? STDIN_FILENO : -1, POLLIN, 0},
      };
      if (poll(ready, 3, -1) < 0) {
        if (errno == EINTR) continue;
        say("poll", errno);
        return hang_up_program();
      }
      if (ready[0].revents != 0) hear_signals(signal_read);
      if (status_) break;
      if ((ready[1].revents & POLLOUT) != 0) pass_keys();
      if ((ready[1].revents & (POLLIN | POLLHUP | POLLERR)) != 0 &&
          pass_output() == t_output::closed) {
        // The program's side of the terminal is closed: all that it wrote has been read.
        if (!status_) wait_for_program(0);
        break;
      }
      if ((ready[2].revents & (POLLIN | POLLHUP | POLLERR)) != 0) read_keys();
    }
    // Ended, perhaps with output still waiting: the rest of it, as far as it has been written.
    drain_output();
    return *status_;
  }

 private:
  void hear_signals(int signal_read) {
    unsigned char heard[64];
    ssize_t count = read(signal_read, heard, sizeof heard);
    for (ssize_t i = 0; i < count; ++i) {
      int signal_number = heard[i];
      if (signal_number == SIGWINCH) {
        copy_size(master_);
      } else if (signal_number == SIGCHLD) {
        wait_for_program(WNOHANG | WUNTRACED);
      } else {
        end_by(signal_number);
      }
    }
  }

  // Reaps the program if it has ended; a program stopped (Ctrl+Z at the inner terminal) stops the
  // launcher too, giving the terminal back to the shell, and goes on when the launcher does.
  void wait_for_program(int options) {
    int wait_status = 0;
    pid_t waited;
    do {
      waited = waitpid(program_, &wait_status, options);
    } while (waited < 0 && errno == EINTR);
    if (waited != program_) return;
    if (WIFSTOPPED(wait_status)) {
      // The inner terminal's echo of ^Z goes before the shell's word that the job stopped.
      drain_output();
      raw_mode_.leave();
      raise(SIGTSTP);
      raw_mode_.enter();
      copy_size(master_);
      kill(program_, SIGCONT);
      return;
    }
    status_ = status_of(wait_status);
  }

  enum class t_output { passed, none_now, closed };

  // Reads what the program wrote and puts it on the screen. The program's side closed (all its
  // descriptors of the terminal) reads as EIO.
  t_output pass_output() {
    char buffer[4096];
    ssize_t count = read(master_, buffer, sizeof buffer);
    if (count < 0 && (errno == EINTR || errno == EAGAIN)) return t_output::none_now;
    if (count <= 0) return t_output::closed;
    std::string converted;
    screen_.convert(std::string_view(buffer, static_cast<std::size_t>(count)), converted);
    // A screen that is gone takes nothing more; the program goes on until it ends.
    if (screen_open_ && !write_all(STDOUT_FILENO, converted)) screen_open_ = false;
    return t_output::passed;
  }

  // Everything the program has written so far.
  void drain_output() {
    while (pass_output() == t_output::passed) {
    }
  }

  void read_keys() {
    char buffer[4096];
    ssize_t count = read(STDIN_FILENO, buffer, sizeof buffer);
    if (count < 0 && (errno == EINTR || errno == EAGAIN)) return;
    if (count <= 0) {
      keys_open_ = false;
      return;
    }
    keys_.convert(std::string_view(buffer, static_cast<std::size_t>(count)), to_program_);
  }

  void pass_keys() {
    ssize_t written = write(master_, to_program_.data(), to_program_.size());
    if (written > 0) to_program_.erase(0, static_cast<std::size_t>(written));
  }

  int hang_up_program() {
    kill(program_, SIGHUP);
    kill(program_, SIGCONT);
    return 125;
  }

  [[noreturn]] void end_by(int signal_number) {
    hang_up_program();
    raw_mode_.leave();
    signal(signal_number, SIG_DFL);
    raise(signal_number);
    // A signal that the launcher's parent had blocked: the shells' number for it all the same.
    _exit(128 + signal_number);
  }

  pid_t program_;
  int master_;
  t_raw_mode& raw_mode_;
  t_converter& screen_;
  t_converter& keys_;
  std::string to_program_;
  bool keys_open_ = true;
  bool screen_open_ = true;
  std::optional<int> status_;
};

// The first process on the inner terminal, which leads its session. The program runs in a
// process group of its own below it, in the foreground, as a shell with job control starts one:
// the kernel would discard Ctrl+Z (SIGTSTP) sent to a session leader's group, which no parent in
// the session could continue. A stopped program stops this process, which the launcher sees and
// stops in turn; the SIGCONT that the launcher then sends goes on to the program. Ends with the
// program's exit status, 128 + N for signal N, and when it ends by SIGHUP the kernel hangs up the
// program, the foreground group of the terminal it controlled.
[[noreturn]] void lead_session(char** argv) {
  // Giving the terminal to the program's group from outside the foreground is otherwise stopped.
  signal(SIGTTOU, SIG_IGN);
  pid_t program = fork();
  if (program < 0) {
    say("fork", errno);
    _exit(125);
  }
  if (program == 0) {
    setpgid(0, 0);
    tcsetpgrp(STDIN_FILENO, getpid());
    signal(SIGTTOU, SIG_DFL);
    _exit(exec_program(argv));
  }
  // Both sides set the group, whichever runs first.
  setpgid(program, program);
  tcsetpgrp(STDIN_FILENO, program);
  for (;;) {
    int wait_status = 0;
    if (waitpid(program, &wait_status, WUNTRACED) < 0) {
      if (errno == EINTR) continue;
      _exit(125);
    }
    if (!WIFSTOPPED(wait_status)) _exit(status_of(wait_status));
    raise(SIGSTOP);
    tcsetpgrp(STDIN_FILENO, program);
    kill(-program, SIGCONT);
  }
}

}  // namespace

bool is_cp866(const char* charset) {
  for (const char* name : {"CP866", "IBM866", "866", "CSIBM866", "IBM-866"}) {
    if (strcasecmp(charset, name) == 0) return true;
  }
  return false;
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

int exec_program(char** argv) {
  execvp(argv[0], argv);
  int error = errno;
  std::fprintf(stderr, "cp866run: %s: %s\n", argv[0], std::strerror(error));
  return error == ENOENT ? 127 : 126;
}

int run_on_terminal(char** argv, const char* charset) {
  termios saved{};
  if (tcgetattr(STDIN_FILENO, &saved) != 0) {
    say("standard input", errno);
    return 125;
  }
  winsize size{};
  bool sized = ioctl(STDIN_FILENO, TIOCGWINSZ, &size) == 0;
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

  int signal_fds[2];
  if (pipe2(signal_fds, O_CLOEXEC | O_NONBLOCK) != 0) {
    say("pipe", errno);
    return 125;
  }
  signal_pipe = signal_fds[1];
  // Set before the program starts, so that not even its quickest end goes unheard.
  set_handlers(pass_on);

  int master = -1;
  pid_t program = forkpty(&master, nullptr, &saved, sized ? &size : nullptr);
  if (program < 0) {
    say("forkpty", errno);
    set_handlers(SIG_DFL);
    return 125;
  }
  if (program == 0) {
    set_handlers(SIG_DFL);
    lead_session(argv);
  }
  fcntl(master, F_SETFD, FD_CLOEXEC);
  fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);

  int status;
  {
    t_raw_mode raw_mode(saved);
    t_relay relay(program, master, raw_mode, *screen, *keys);
    status = relay.run(signal_fds[0]);
  }
  // Whatever the program left behind on its terminal is hung up.
  close(master);
  set_handlers(SIG_DFL);
  return status;
}

}  // namespace cp866run
