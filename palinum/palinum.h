// SPDX-License-Identifier: MIT
// palinum: how many of ten integers are decimal palindromes.
#pragma once

#include <string>

#include "console/array_entry.h"

namespace palinum {

/// The program's ten values.
extern console::t_array10 numbers;

/// Writes the caption, the ten values each after one blank, and a line end.
void print_array(console::t_array10 values);

/// Whether the digits of the magnitude of the number whose decimal text is `text` read the same
/// from both ends. -2147483648 is not a palindrome.
bool is_palindrome(std::string text);

/// The main sequence.
void run_palinum();

}  // namespace palinum
