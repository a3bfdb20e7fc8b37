// SPDX-License-Identifier: MIT
#include "oddfirst/oddfirst.h"

#include <algorithm>
#include <limits>

#include "console/menu.h"
#include "console/statements.h"

namespace oddfirst {

using namespace console;

t_matrix matrix;
t_count rows = 0;
t_count cols = 0;

namespace {

// The size questions that follow every pass of the menu; only the last pass's sizes count.
void ask_sizes() {
  prompt_statement("Количество строк:"_console);
  rows = static_cast<t_count>(number_statement());
  prompt_statement("Количество столбцов:"_console);
  cols = static_cast<t_count>(number_statement());
}

}  // namespace

void resize_matrix(t_matrix& target, t_count row_count, t_count col_count) {
  target.row_count = row_count;
  target.col_count = col_count;
}

void read_matrix(t_matrix& target) {
  const std::uint8_t choice = ask_input_mode("Выберите способ ввода матрицы."_console, ask_sizes);
  // The size questions follow every pass of the menu, but only the last pass's sizes count: the
  // matrix takes them once the menu is done.
  resize_matrix(target, rows, cols);
  // The counts as locals: a byte stored anywhere might be one of them, so the loops would read the
  // globals again after every statement.
  const int row_count = rows;
  const int col_count = cols;
  for (int i = 0; i < row_count; ++i) {
    for (int j = 0; j < col_count; ++j) {
      std::uint8_t value = 0;
      if (choice == 1) {
        prompt_statement(i, j, "i,j-й элемент массива:"_console);
        value = static_cast<std::uint8_t>(number_statement());
      } else {
        value = static_cast<std::uint8_t>(random_below(50));
      }
      target[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)] = value;
    }
  }
}

void print_matrix(const t_matrix& source) {
  const int row_count = rows;  // as in read_matrix
  const int col_count = cols;
  for (int i = 0; i < row_count; ++i) {
    for (int j = 0; j < col_count; ++j) {
      matrix_value_statement(source[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)]);
    }
    empty_line_statement();
  }
}

void order_rows(t_matrix& target) {
  // Exchanging an even value with the odd one that directly follows it, pass after pass until a
  // pass finds nothing to exchange, ends in exactly one arrangement: the row's odd values in their
  // order, then its even values in theirs. That arrangement is built here directly, in one pass
  // per row, rather than by up to 254 passes of exchanges.
  if (cols < 2) return;
  std::uint8_t evens[max_count];
  static_assert(std::numeric_limits<decltype(cols)>::max() <= std::size(evens),
                "a row's even values all fit, whatever the column count");
  for (int i = 0; i < rows; ++i) {
    std::uint8_t* const row = target[static_cast<std::size_t>(i)];
    int odd_count = 0;
    int even_count = 0;
    for (int j = 0; j < cols; ++j) {
      const std::uint8_t value = row[j];
      if (value % 2 == 1) {
        row[odd_count++] = value;
      } else {
        evens[even_count++] = value;
      }
    }
    std::copy(evens, evens + even_count, row + odd_count);
  }
}

void run_oddfirst() {
  read_matrix(matrix);
  empty_line_statement();
  line_statement("Введенная матрица:"_console);
  print_matrix(matrix);
  order_rows(matrix);
  empty_line_statement();
  line_statement("Отсортированная матрица:"_console);
  print_matrix(matrix);
  wait_for_enter_statement();
}

}  // namespace oddfirst
