// SPDX-License-Identifier: MIT
// Starting a program so that its CP866 text reads right at the terminal it is started from.
#pragma once

namespace cp866run {

/// Replaces the process with the program argv[0] (searched for on PATH), its arguments the rest
/// of the null-terminated argv. Returns only when that fails, having said why in the launcher's
/// words: with 127 when there is no such program, else 126, as shells do.
int exec_program(char** argv);

/// Runs the program argv[0] on a pseudo-terminal of its own, whose modes are inner_modes() of the
/// terminal on standard output and which follows its size. Of the program's standard streams, those
/// at that terminal are the pseudo-terminal; the others (a file, a pipe) are the launcher's own,
/// passed on as they are, and a closed one stays closed. The program's output reaches the screen
/// converted from CP866 to `charset`; where standard input is the terminal and the launcher has it
/// in the foreground, it is put in raw mode (restored on every way out) and what is typed reaches
/// the program converted to CP866, the inner terminal alone echoing, editing lines and turning keys
/// into signals. What the program leaves unread of the keys goes back to the terminal's input.
///
/// Ends as the program ends: returns its exit status, or ends the launcher by the signal that ended
/// the program, the terminal restored first; a signal sent by a key typed (Ctrl+C, Ctrl+\) goes to
/// the launcher's whole process group, as the terminal would have sent it. A program stopped
/// stops that process group by the same signal. A signal that ends the launcher (SIGTERM, SIGHUP,
/// SIGINT, SIGQUIT) hangs up the program and ends the launcher by that signal in turn; a terminal
/// that goes away hangs up the program, and the launcher ends once the program has. Returns 125
/// when the launcher cannot start the program, having said why. Standard output must be a
/// terminal.
int run_on_terminal(char** argv, const char* charset);

}  // namespace cp866run
