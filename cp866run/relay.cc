// SPDX-License-Identifier: MIT
// The relay stands between the terminal and a pseudo-terminal whose other side is the program's
// terminal. Bytes are converted on the way and nothing else: echo, line editing and the keys that
// send signals are the inner terminal's line discipline's, as they would be at a real terminal,
// and the outer terminal is kept in raw mode so that it does none of that a second time. Towards
// the shell that started it, the launcher behaves as the program would: it stops with it, ends by
// the signal that ended it, and goes away with the terminal.
#include "cp866run/relay.h"

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "cp866run/charset.h"
#include "cp866run/signals.h"
#include "cp866run/system.h"

namespace cp866run {
namespace {

// Keys typed ahead of a program that does not read them wait in memory up to this much; then the
// launcher stops reading the terminal until the program catches up.
constexpr std::size_t k_most_waiting_keys = 64 * 1024;
// After the program has ended, its output is read until its terminal is closed on its side, or
// until nothing more has come for this long (a process it left behind that keeps the terminal).
constexpr int k_drain_quiet_ms = 200;
// How often a launcher in the background looks whether its shell has given it the terminal (fg of
// a job that runs, which no signal tells), and whether keys may pass where they are bounded.
constexpr int k_look_again_ms = 100;
constexpr int k_screen = STDOUT_FILENO;
constexpr int k_keyboard = STDIN_FILENO;

// The outer terminal's size given to the inner one, whose line discipline then sends SIGWINCH to
// the program.
void copy_size(int master) {
  winsize size{};
  if (ioctl(k_screen, TIOCGWINSZ, &size) == 0) succeeded(ioctl(master, TIOCSWINSZ, &size), "ioctl");
}

}  // namespace

t_relay::t_relay(const t_relay_ends& ends, t_outer_terminal& terminal, t_converter& screen,
                 t_converter& keys, bool foreground)
    : ends_(ends),
      terminal_(terminal),
      screen_(screen),
      keys_(keys),
      keys_open_(terminal.keyboard()),
      foreground_(foreground) {}

int t_relay::run() {
  while (!status_) {
    const bool bounded = ends_.bounded && keys_open_ && foreground_;
    pollfd ready[4] = {
        {ends_.signals, POLLIN, 0},
        {ends_.report, POLLIN, 0},
        {ends_.master, static_cast<short>(POLLIN | (to_program_.empty() ? 0 : POLLOUT)), 0},
        {keys_wanted() ? k_keyboard : -1, POLLIN, 0},
    };
    const int timeout = foreground_ && !bounded ? -1 : k_look_again_ms;
    if (poll(ready, 4, timeout) < 0) {
      if (errno == EINTR) continue;
      say("poll", errno);
      end_by(SIGHUP);
    }
    if (ready[0].revents != 0) hear_signals();
    if (status_) break;
    if (ready[1].revents != 0) hear_stops();
    // Given the terminal with no signal (fg of a job that runs).
    if (!foreground_ && terminal_.in_foreground()) take_terminal();
    if ((ready[2].revents & POLLOUT) != 0) pass_keys();
    if ((ready[2].revents & (POLLIN | POLLHUP | POLLERR)) != 0 &&
        pass_output() == t_output::closed) {
      // The program's side of the terminal is closed: all that it wrote has been read.
      close_master();
      if (!status_) wait_for_program(0);
      break;
    }
    if ((ready[3].revents & (POLLIN | POLLHUP | POLLERR)) != 0) read_keys();
  }
  // Ended: the keys it left, then, perhaps with output still on its way, the rest of that, until
  // every other descriptor of its terminal is closed too.
  take_leftover();
  if (ends_.inner >= 0) (void)close(ends_.inner);  // our own: it fails only for a bad one
  ends_.inner = -1;
  drain_output(k_drain_quiet_ms);
  close_master();
  return *status_;
}

// The keys that the program left in its terminal's input, read as they are (their line editing
// done): out of canonical mode, so that an unfinished line reads too, the modes then put back. The
// inner terminal is not the launcher's controlling one, so nothing stops the read.
std::string t_relay::inner_unread() {
  std::string unread;
  termios kept{};
  // EIO: the terminal has hung up meanwhile, and nothing is left.
  if (ends_.inner < 0 || tcgetattr(ends_.inner, &kept) != 0) return unread;
  termios modes = kept;
  modes.c_lflag &= ~static_cast<tcflag_t>(ICANON);
  modes.c_cc[VMIN] = 0;
  modes.c_cc[VTIME] = 0;
  if (tcsetattr(ends_.inner, TCSANOW, &modes) != 0) {
    if (errno != EIO) say("tcsetattr", errno);
    return unread;
  }
  // poll() has the line discipline take the keys still on their way; its result is the read's.
  pollfd taken{ends_.inner, POLLIN, 0};
  (void)poll(&taken, 1, 0);
  for (;;) {
    char buffer[4096];
    ssize_t count = read(ends_.inner, buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    // 0: all is read; EIO: the terminal has hung up.
    if (count <= 0) break;
    unread.append(buffer, static_cast<std::size_t>(count));
  }
  if (tcsetattr(ends_.inner, TCSANOW, &kept) != 0 && errno != EIO) say("tcsetattr", errno);
  return unread;
}

// Where keys can be given back, those left once the program has ended.
void t_relay::take_leftover() {
  if (keys_given_back()) leftover_ = inner_unread();
}

bool t_relay::keys_given_back() const { return terminal_.keyboard() && !ends_.bounded && !gone_; }

std::string t_relay::unread_keys() { return leftover_ + to_program_; }

bool t_relay::hear_signals() {
  unsigned char heard[64];
  ssize_t count = read(ends_.signals, heard, sizeof heard);
  bool child = false;
  bool continued = false;
  for (ssize_t i = 0; i < count; ++i) {
    const int signal_number = heard[i];
    if (signal_number == SIGWINCH) {
      if (ends_.master >= 0) copy_size(ends_.master);
    } else if (signal_number == SIGCHLD) {
      child = true;
    } else if (signal_number == SIGCONT) {
      continued = true;
    } else if (signal_number == SIGTSTP) {
      // From outside (the keys' come from the inner terminal): the program stops, and so does
      // the launcher alone when it hears of that, as the signal would stop the program alone.
      stop_alone_ = true;
      tell_leader(SIGTSTP);
    } else {
      end_by(signal_number);
    }
  }
  if (child) wait_for_program(WNOHANG);
  // Continued, perhaps after a stop that the launcher did not make (SIGSTOP from outside), in the
  // foreground or not: the terminal's modes and size as the shell left them.
  if (continued && !status_) take_terminal();
  return continued;
}

void t_relay::hear_stops() {
  unsigned char stops[64];
  ssize_t count = read(ends_.report, stops, sizeof stops);
  if (count <= 0) return;
  const int stop = stops[count - 1];
  // A program that reads or sets its terminal in the background is stopped there; given the
  // outer terminal meanwhile, the launcher gives it the inner one.
  if ((stop == SIGTTIN || stop == SIGTTOU) && terminal_.in_foreground()) {
    take_terminal();
    return;
  }
  stop_with_program(stop);
}

// Reaps the session leader if it has ended.
void t_relay::wait_for_program(int options) {
  int wait_status = 0;
  pid_t waited;
  do {
    waited = waitpid(ends_.leader, &wait_status, options);
  } while (waited < 0 && errno == EINTR);
  if (waited == ends_.leader) status_ = wait_status;
}

// A program stopped (Ctrl+Z at the inner terminal, reading its terminal in the background) stops
// the launcher's process group by the same signal, as the terminal stops a job, the outer
// terminal's modes restored first; stopped by SIGTSTP from outside, the launcher alone. Continued,
// the launcher takes the terminal again.
void t_relay::stop_with_program(int signal_number) {
  // The inner terminal's echo of ^Z goes before the shell's word that the job stopped.
  drain_output(0);
  // What the program has not read of the keys is the shell's while the job is stopped, as it
  // would be at the terminal (a stop from outside, or in the background, keeps the input; Ctrl+Z
  // has the inner terminal flush it): given back, and the program reads what is typed after fg.
  if (keys_given_back()) {
    std::string keys;
    screen_.convert(inner_unread() + to_program_, keys);
    to_program_.clear();
    terminal_.give_back(keys);
  }
  terminal_.leave();
  const bool alone = stop_alone_;
  stop_alone_ = false;
  stop_by(signal_number, alone);
  // A signal that came meanwhile ends the launcher before it touches the terminal again (kill %1
  // sends SIGTERM, then SIGCONT); SIGCONT takes the terminal.
  if (hear_signals() || status_) return;
  // Not stopped at all: the system discards a stop of a group whose shell has gone. The program
  // goes on, not as quickly as it would stop again.
  (void)poll(nullptr, 0, k_look_again_ms);
  take_terminal();
}

// The terminal as the shell left it, in the foreground or not: in the foreground its modes
// taken (the inner terminal's made from them where they are new), raw mode and the program
// given the inner terminal; else the inner terminal taken from the program, which then stops
// as a background job does when it reads. The size in either case.
void t_relay::take_terminal() {
  foreground_ = terminal_.in_foreground();
  if (foreground_) {
    if (terminal_.take_modes() && ends_.master >= 0) {
      const termios modes = inner_modes(terminal_.modes());
      succeeded(tcsetattr(ends_.master, TCSANOW, &modes), "tcsetattr");
    }
    if (!terminal_.enter()) terminal_.leave();
  }
  if (ends_.master >= 0) copy_size(ends_.master);
  tell_leader(foreground_ ? SIGUSR1 : SIGUSR2);
}

// Reads what the program wrote and puts it on the screen. The program's side closed (all its
// descriptors of the terminal) reads as EIO.
t_relay::t_output t_relay::pass_output() {
  if (ends_.master < 0) return t_output::closed;
  char buffer[4096];
  ssize_t count = read(ends_.master, buffer, sizeof buffer);
  if (count < 0 && (errno == EINTR || errno == EAGAIN)) return t_output::none_now;
  if (count <= 0) return t_output::closed;
  std::string converted;
  screen_.convert(std::string_view(buffer, static_cast<std::size_t>(count)), converted);
  if (!gone_ && !write_all(k_screen, converted)) terminal_gone();
  return t_output::passed;
}

// Everything the program has written so far, and what comes within `quiet_ms` of the last read.
void t_relay::drain_output(int quiet_ms) {
  for (;;) {
    t_output output = pass_output();
    if (output == t_output::closed) return;
    if (output == t_output::none_now) {
      pollfd ready{ends_.master, POLLIN, 0};
      int result;
      do {
        result = poll(&ready, 1, quiet_ms);
      } while (result < 0 && errno == EINTR);
      if (result <= 0) return;
    }
  }
}

// Whether the keyboard is read now: it is the program's, the launcher has it in the foreground,
// and the keys waiting are few; where keys cannot be given back, only while the program has read
// all it was given but for a line not finished yet.
bool t_relay::keys_wanted() const {
  if (!keys_open_ || !foreground_ || to_program_.size() >= k_most_waiting_keys) return false;
  if (!ends_.bounded) return true;
  if (!to_program_.empty()) return false;
  // poll(), not FIONREAD: it has the inner terminal's line discipline take the keys still on
  // their way first, so that a line just passed counts; POLLIN is a line (or, out of canonical
  // mode, a key) that the program has not read. A failure can only be a bad descriptor, which
  // this is not: it reads as no keys wanted.
  pollfd inner{ends_.inner, POLLIN, 0};
  return poll(&inner, 1, 0) == 0;
}

void t_relay::read_keys() {
  char buffer[4096];
  // Bounded, a key at a time: the inner terminal tells a finished line before the next is read.
  ssize_t count = read(k_keyboard, buffer, ends_.bounded ? 1 : sizeof buffer);
  if (count < 0 && (errno == EINTR || errno == EAGAIN)) return;
  if (count <= 0) {
    // A raw terminal reads nothing only when it has hung up: the keyboard is gone.
    terminal_gone();
    return;
  }
  keys_.convert(std::string_view(buffer, static_cast<std::size_t>(count)), to_program_);
}

void t_relay::pass_keys() {
  ssize_t written = write(ends_.master, to_program_.data(), to_program_.size());
  // EAGAIN: the inner terminal's input is full, and POLLOUT tells when it takes more.
  if (written <= 0) return;
  note_signal_keys(std::string_view(to_program_.data(), static_cast<std::size_t>(written)));
  to_program_.erase(0, static_cast<std::size_t>(written));
}

// Notes a key that the inner terminal turns into SIGINT, SIGQUIT or SIGTSTP, as its modes are now.
void t_relay::note_signal_keys(std::string_view keys) {
  termios modes{};
  if (tcgetattr(ends_.master, &modes) != 0 || (modes.c_lflag & ISIG) == 0) return;
  for (char key : keys) {
    auto byte = static_cast<cc_t>(key);
    if (byte == _POSIX_VDISABLE) continue;
    if (byte == modes.c_cc[VINTR]) typed_signal_ = SIGINT;
    if (byte == modes.c_cc[VQUIT]) typed_signal_ = SIGQUIT;
    // Ctrl+Z stops the program's group, and the launcher's with it, whatever a SIGTSTP from
    // outside that the program took without stopping left behind.
    if (byte == modes.c_cc[VSUSP]) stop_alone_ = false;
  }
}

void t_relay::tell_leader(int signal_number) {
  // ESRCH: the leader has ended, which SIGCHLD tells.
  if (kill(ends_.leader, signal_number) != 0 && errno != ESRCH) say("kill", errno);
}

// As a shell's terminal going away does: the leader passes SIGHUP on to the program's process
// group, continued if it was stopped.
void t_relay::hang_up_program() { tell_leader(SIGHUP); }

// The terminal went away (it reads nothing, or takes no more output): the program is hung up
// and its terminal closed, so that it reads nothing more either, and the launcher ends once it
// has.
void t_relay::terminal_gone() {
  if (gone_) return;
  gone_ = true;
  keys_open_ = false;
  terminal_.lost();
  hang_up_program();
  close_master();
}

void t_relay::close_master() {
  if (ends_.master < 0) return;
  // The inner terminal's last descriptor of ours: a failure could only be a bad one.
  (void)close(ends_.master);
  ends_.master = -1;
}

void t_relay::end_by(int signal_number) {
  hang_up_program();
  terminal_.leave();
  die_by(signal_number, false);
}

}  // namespace cp866run
