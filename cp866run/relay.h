// SPDX-License-Identifier: MIT
// What passes between the outer terminal and the program's, converted, until the program ends.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

#include "cp866run/converter.h"
#include "cp866run/outer_terminal.h"

namespace cp866run {

/// The launcher's descriptors and process of a run.
struct t_relay_ends {
  pid_t leader = -1;  // the session leader, see lead_session
  int master = -1;    // the launcher's side of the inner terminal, non-blocking
  int signals = -1;   // the heard signals' pipe
  int report = -1;    // the leader's reports of the program's stops, non-blocking
  // The inner terminal's own side, which the relay closes as the program ends, once it has read
  // the keys that the program left unread there.
  int inner = -1;
  // Where keys cannot be given back to the terminal: its unread input bounds what is read of the
  // keyboard.
  bool bounded = false;
};

/// The relay: the program's output to the screen, converted from CP866; the keys typed to the
/// program, converted to CP866, while the launcher has the terminal in the foreground; the heard
/// signals and the program's stops taken as a job's are at a terminal.
class t_relay {
 public:
  t_relay(const t_relay_ends& ends, t_outer_terminal& terminal, t_converter& screen,
          t_converter& keys, bool foreground);

  /// Relays until the program has ended and its output is on the screen; the wait status of the
  /// session leader, which ends as the program ended.
  int run();

  /// Whether the last key that sent the program a signal sent this one.
  bool typed(int signal_number) const { return typed_signal_ == signal_number; }

  /// The keys that the program has not read, CP866: those left in its terminal's input, then those
  /// not yet passed to it.
  std::string unread_keys();

 private:
  enum class t_output { passed, none_now, closed };

  bool hear_signals();
  void hear_stops();
  void wait_for_program(int options);
  void stop_with_program(int signal_number);
  void take_terminal();
  t_output pass_output();
  void drain_output(int quiet_ms);
  bool keys_wanted() const;
  std::string inner_unread();
  void take_leftover();
  bool keys_given_back() const;
  void read_keys();
  void pass_keys();
  void note_signal_keys(std::string_view keys);
  void tell_leader(int signal_number);
  void hang_up_program();
  void terminal_gone();
  void close_master();
  [[noreturn]] void end_by(int signal_number);

  t_relay_ends ends_;
  t_outer_terminal& terminal_;
  t_converter& screen_;
  t_converter& keys_;
  std::string to_program_;
  std::string leftover_;
  bool keys_open_;
  bool foreground_;
  bool gone_ = false;
  int typed_signal_ = 0;
  // SIGTSTP from outside was passed to the program: its stop stops the launcher alone.
  bool stop_alone_ = false;
  std::optional<int> status_;
};

}  // namespace cp866run
