// SPDX-License-Identifier: MIT
#include "cp866run/outer_terminal.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "cp866run/system.h"

namespace cp866run {
namespace {

// The terminal, whose modes are set through standard output and whose keys are read from standard
// input where that is the same terminal.
constexpr int k_screen = STDOUT_FILENO;
constexpr int k_keyboard = STDIN_FILENO;

bool same_modes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::equal(a.c_cc, a.c_cc + NCCS, b.c_cc) &&
         cfgetispeed(&a) == cfgetispeed(&b) && cfgetospeed(&a) == cfgetospeed(&b);
}

// Raw mode; `line_ends`: but for the terminal's own translation of the keys that end a line
// (Enter's CR read as LF), so that keys left in its input read as lines once its modes are back.
termios raw_of(const termios& modes, bool line_ends) {
  termios raw = modes;
  cfmakeraw(&raw);
  if (line_ends) raw.c_iflag |= modes.c_iflag & (ICRNL | INLCR | IGNCR);
  return raw;
}

// What the keyboard holds unread, read at once.
std::string unread_keys() {
  int count = 0;
  if (!succeeded(ioctl(k_keyboard, FIONREAD, &count), "ioctl FIONREAD") || count <= 0) return "";
  std::string keys(static_cast<std::size_t>(count), '\0');
  ssize_t got = read(k_keyboard, keys.data(), keys.size());
  if (!succeeded(static_cast<int>(got), "read")) return "";
  keys.resize(static_cast<std::size_t>(got));
  return keys;
}

}  // namespace

bool t_outer_terminal::open() {
  if (!succeeded(tcgetattr(k_screen, &modes_), "tcgetattr")) return false;
  raw_modes_ = raw_of(modes_, line_ends_);
  return true;
}

bool t_outer_terminal::in_foreground() const {
  pid_t foreground = tcgetpgrp(k_screen);
  return foreground < 0 || tcgetsid(k_screen) != getsid(0) || foreground == getpgrp();
}

bool t_outer_terminal::take_modes() {
  if (gone_) return false;
  termios now{};
  if (!succeeded(tcgetattr(k_screen, &now), "tcgetattr")) return false;
  if (keyboard_ && same_modes(now, raw_modes_)) {
    raw_ = true;
    return false;
  }
  modes_ = now;
  raw_modes_ = raw_of(modes_, line_ends_);
  raw_ = false;
  set_words_raw(false);
  return true;
}

void t_outer_terminal::keep_line_ends() {
  line_ends_ = true;
  raw_modes_ = raw_of(modes_, line_ends_);
}

bool t_outer_terminal::enter() {
  if (!keyboard_ || raw_ || gone_ || !in_foreground()) return true;
  // Keys typed meanwhile are the program's: TCSADRAIN, not TCSAFLUSH.
  if (!succeeded(tcsetattr(k_screen, TCSADRAIN, &raw_modes_), "tcsetattr")) return false;
  raw_ = true;
  set_words_raw(isatty(STDERR_FILENO) != 0);
  return true;
}

void t_outer_terminal::leave() {
  if (!raw_) return;
  raw_ = false;
  set_words_raw(false);
  // In the background the shell has set its own modes already, and setting them would stop us.
  if (!in_foreground()) return;
  // EIO: the terminal has hung up meanwhile.
  if (tcsetattr(k_screen, TCSADRAIN, &modes_) != 0 && errno != EIO) say("tcsetattr", errno);
}

void t_outer_terminal::lost() {
  gone_ = true;
  raw_ = false;
  set_words_raw(false);
}

std::string t_outer_terminal::typed_ahead(bool all) {
  if (!raw_) return "";
  if (all) return unread_keys();
  std::string line;
  int count = 0;
  while (line.empty() || line.back() != '\n') {
    if (!succeeded(ioctl(k_keyboard, FIONREAD, &count), "ioctl FIONREAD") || count <= 0) break;
    char key = 0;
    if (!succeeded(static_cast<int>(read(k_keyboard, &key, 1)), "read")) break;
    line += key;
  }
  return line;
}

bool t_outer_terminal::can_give_back() {
  // The system checks its leave before it reads the byte: refused, or a bad address.
  return keyboard_ && ioctl(k_keyboard, TIOCSTI, nullptr) != 0 && errno == EFAULT;
}

void t_outer_terminal::give_back(std::string_view bytes) {
  if (gone_) return;
  std::string all(bytes);
  // Out of raw mode (the launcher stopped, then in the background as the program ended), the
  // terminal is not to be read: the keys go after what it holds, and its echo shows them again,
  // which is better than losing them.
  if (raw_) all += unread_keys();
  for (char byte : all) {
    if (!succeeded(ioctl(k_keyboard, TIOCSTI, &byte), "ioctl TIOCSTI")) return;
  }
}

}  // namespace cp866run
