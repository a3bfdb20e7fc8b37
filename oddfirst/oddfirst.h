// SPDX-License-Identifier: MIT
// oddfirst: a matrix of 8-bit numbers, each row reordered odd values first.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>

namespace oddfirst {

/// The type of the row and column counts: 8 bits, as the user's answers are narrowed to.
using t_count = std::uint8_t;

/// The most rows or columns a matrix can have.
inline constexpr std::size_t max_count = std::numeric_limits<t_count>::max();

/// Rows of 8-bit unsigned elements, both levels indexed from 0; the routines use the first
/// `rows` rows and the first `cols` elements of each, so the matrix needs no storage of its own
/// beyond the largest one.
using t_matrix = std::array<std::array<std::uint8_t, max_count>, max_count>;

/// The program's data; the routines take their loop bounds from `rows` and `cols`.
extern t_matrix matrix;
extern t_count rows;
extern t_count cols;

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
