// SPDX-License-Identifier: MIT
// The input-mode menu and the pseudo-random source.
#pragma once

#include <cstdint>

#include "console/message.h"

namespace console {

/// Shows the menu (`title`, the two options, "Выбор:") and reads the choice, the low 8 bits of the
/// number typed, until it is 1 (typed in) or 2 (generator), and returns it. `after_choice`, when
/// given, runs after every pass's answer, an invalid one included. A pass whose answer met the end
/// of the input still runs to its end; then the program fails with "Read beyond end of file"
/// instead of showing the menu again.
std::uint8_t ask_input_mode(t_console_text title, void (*after_choice)() = nullptr);

/// The generator's state: 0 at program start, advanced only by random_below.
extern std::uint32_t seed;

/// Advances `seed` one step (seed * 134775813 + 1 modulo 2^32) and gives the upper half of the
/// 64-bit product of the new seed and `bound`: a value from 0 to bound - 1.
std::uint32_t random_below(std::uint32_t bound);

}  // namespace console
