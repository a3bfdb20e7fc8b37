#include "oddfirst/oddfirst.h"

#include <utility>

#include "console/console.h"
#include "console/menu.h"
#include "console/message.h"
#include "console/statements.h"

namespace oddfirst {

using namespace console;

t_matrix matrix;
std::uint8_t rows = 0;
std::uint8_t cols = 0;

namespace {

// The size questions that follow every pass of the menu; only the last pass's sizes count.
void ask_sizes(t_matrix& target) {
  prompt_statement("Количество строк:"_cp1251);
  rows = static_cast<std::uint8_t>(number_statement());
  prompt_statement("Количество столбцов:"_cp1251);
  cols = static_cast<std::uint8_t>(number_statement());
  target.resize(rows);
  for (auto& row : target) row.resize(cols);
}

}  // namespace

void read_matrix(t_matrix& target) {
  const std::uint8_t choice =
      ask_input_mode("Выберите способ ввода матрицы."_cp1251, [&target] { ask_sizes(target); });
  for (int i = 0; i < rows; ++i) {
    for (int j = 0; j < cols; ++j) {
      std::uint8_t value = 0;
      if (choice == 1) {
        write_int(i);
        write_int(j);
        prompt_statement("i,j-й элемент массива:"_cp1251);
        value = static_cast<std::uint8_t>(number_statement());
      } else {
        value = static_cast<std::uint8_t>(random_below(50));
      }
      target[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)] = value;
    }
  }
}

void print_matrix(const t_matrix& source) {
  for (int i = 0; i < rows; ++i) {
    for (int j = 0; j < cols; ++j) {
      write_int(source[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)]);
      write_char(' ');
      flush_output();
      io_check();
    }
    empty_line_statement();
  }
}

void order_rows(t_matrix& target) {
  for (int i = 0; i < rows; ++i) {
    if (cols < 2) continue;
    auto& row = target[static_cast<std::size_t>(i)];
    bool exchanged = true;
    while (exchanged) {
      exchanged = false;
      for (int j = 0; j + 1 < cols; ++j) {
        auto& left = row[static_cast<std::size_t>(j)];
        auto& right = row[static_cast<std::size_t>(j + 1)];
        if (left % 2 == 0 && right % 2 == 1) {
          std::swap(left, right);
          exchanged = true;
        }
      }
    }
  }
}

void run_oddfirst() {
  read_matrix(matrix);
  empty_line_statement();
  line_statement("Введенная матрица:"_cp1251);
  print_matrix(matrix);
  order_rows(matrix);
  empty_line_statement();
  line_statement("Отсортированная матрица:"_cp1251);
  print_matrix(matrix);
  wait_for_enter_statement();
}

}  // namespace oddfirst
