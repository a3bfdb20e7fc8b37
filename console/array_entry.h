// SPDX-License-Identifier: MIT
// Entry of the ten values that ascsort and palinum work on.
#pragma once

#include <array>
#include <cstdint>

#include "console/message.h"

namespace console {

/// Ten signed 32-bit integers, indexed 0 to 9, numbered 1 to 10 in the prompts.
using t_array10 = std::array<std::int32_t, 10>;

/// Asks for the input mode, then fills all ten elements of `target`: typed in at the prompts
/// k followed by `element_prompt` (k = 1..10), or drawn as random_below(2000) - 1000 without a
/// word on the console.
void read_array(t_array10& target, t_console_text element_prompt);

}  // namespace console
