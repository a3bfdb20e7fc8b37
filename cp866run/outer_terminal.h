// SPDX-License-Identifier: MIT
// The terminal the launcher runs at: its modes as its shell left them, raw mode while the keys
// typed are the launcher's, and the keys that the program left unread given back.
#pragma once

#include <termios.h>

#include <string>
#include <string_view>

namespace cp866run {

/// The terminal on standard output, whose modes the launcher takes while it has the terminal in
/// the foreground and touches not at all while it has not (a shell's background job).
class t_outer_terminal {
 public:
  /// `keyboard`: standard input is the same terminal, whose keys are the program's.
  explicit t_outer_terminal(bool keyboard) : keyboard_(keyboard) {}
  ~t_outer_terminal() { leave(); }
  t_outer_terminal(const t_outer_terminal&) = delete;
  t_outer_terminal& operator=(const t_outer_terminal&) = delete;

  /// Takes the terminal's modes; false, having said why, where it has none.
  bool open();

  bool keyboard() const { return keyboard_; }

  /// The terminal's own modes, as last taken.
  const termios& modes() const { return modes_; }

  /// Whether the launcher's process group is the terminal's foreground; true where the terminal
  /// controls no job of the launcher's (a session of its own, setsid), where no one takes it away.
  bool in_foreground() const;

  /// Takes the modes again, the terminal being in the foreground again: true when they are not the
  /// launcher's raw ones (its shell set its own meanwhile, as a shell does when a job stops), which
  /// are then the terminal's own, to restore at the end.
  bool take_modes();

  /// From now on raw mode keeps the terminal's own translation of the keys that end a line (CR read
  /// as LF, `icrnl`), for keys that are left in its input and that cannot be given back: the next
  /// reader takes them as lines.
  void keep_line_ends();
  /// Raw mode, where the keys are the launcher's and the terminal is in the foreground; false,
  /// having said why, on a failure.
  bool enter();

  /// The terminal's own modes back, where raw mode is on and the terminal in the foreground; the
  /// keys typed meanwhile kept (TCSADRAIN).
  void leave();

  /// The terminal has gone away: nothing is left to restore.
  void lost();

  /// In raw mode, the keys typed before it: what the terminal held unread, its own echo and line
  /// editing done on them; or, not `all`, no more of it than its first line.
  std::string typed_ahead(bool all);

  /// Whether the system lets the launcher put bytes back into the terminal's input (TIOCSTI on its
  /// controlling terminal).
  bool can_give_back();

  /// `bytes` put back into the terminal's input for whatever reads the terminal next (the shell):
  /// in raw mode ahead of what it still holds unread; else after it, echoed again if the terminal
  /// echoes.
  void give_back(std::string_view bytes);

 private:
  bool keyboard_;
  termios modes_{};
  termios raw_modes_{};
  bool raw_ = false;
  bool gone_ = false;
  bool line_ends_ = false;
};

}  // namespace cp866run
