// SPDX-License-Identifier: MIT
// oddfirst: a matrix of 8-bit numbers, each row reordered odd values first.
#pragma once

#include <cstdint>
#include <vector>

namespace oddfirst {

/// Rows of 8-bit unsigned elements, both levels indexed from 0.
using t_matrix = std::vector<std::vector<std::uint8_t>>;

/// The program's data; the routines take their loop bounds from `rows` and `cols`.
extern t_matrix matrix;
extern std::uint8_t rows;
extern std::uint8_t cols;

/// The entry dialog: the menu with the size questions in every pass, then the elements typed in
/// (each stored as its low 8 bits) or drawn as random_below(50).
void read_matrix(t_matrix& target);

/// Prints `rows` lines of `cols` values, each value followed by one blank.
void print_matrix(const t_matrix& source);

/// Moves the odd values of every row before its even ones, each group keeping its order, by
/// exchanging an even value directly followed by an odd one until a pass finds none.
void order_rows(t_matrix& target);

/// The main sequence.
void run_oddfirst();

}  // namespace oddfirst
