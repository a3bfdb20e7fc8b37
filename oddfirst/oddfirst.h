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

/// A resizable array of rows, each a resizable array of 8-bit unsigned elements, both levels
/// indexed from 0. Its storage is that of the largest matrix, held in the object itself, so a
/// resize only sets how many rows and elements it holds and never asks the system for memory.
///
/// The counts are the matrix's own lengths, as a resizable array carries its length: they are what
/// a resize changes, and what shows that the entry left exactly `rows` rows of `cols` elements.
/// The routines still take their loop bounds from `rows` and `cols`, by design; after the entry
/// the two agree. Nothing indexes past the counts: the loops stop at the globals, and those are
/// what the matrix was last resized to.
struct t_matrix {
  std::size_t row_count = 0;  ///< rows held
  std::size_t col_count = 0;  ///< elements held in every row
  std::array<std::array<std::uint8_t, max_count>, max_count> elements{};

  std::uint8_t* operator[](std::size_t row) { return elements[row].data(); }
  const std::uint8_t* operator[](std::size_t row) const { return elements[row].data(); }
};

/// Makes `target` hold exactly `row_count` rows of exactly `col_count` elements each. What the
/// elements then hold is never read: the entry assigns every one of them first.
void resize_matrix(t_matrix& target, t_count row_count, t_count col_count);

/// The program's data; the routines take their loop bounds from `rows` and `cols`.
extern t_matrix matrix;
extern t_count rows;
extern t_count cols;

/// The entry dialog: the menu with the size questions in every pass, the matrix resized to the
/// last sizes given, then the elements typed in (each stored as its low 8 bits) or drawn as
/// random_below(50).
void read_matrix(t_matrix& target);

/// Prints `rows` lines of `cols` values, each value followed by one blank.
void print_matrix(const t_matrix& source);

/// Moves the odd values of every row before its even ones, each group keeping its order: the
/// arrangement that exchanging an even value directly followed by an odd one, pass after pass
/// until a pass finds none, ends in, built in one pass over each row.
void order_rows(t_matrix& target);

/// The main sequence.
void run_oddfirst();

}  // namespace oddfirst
