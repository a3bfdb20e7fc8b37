// SPDX-License-Identifier: MIT
#include "ascsort/ascsort.h"

#include <utility>

#include "console/statements.h"

namespace ascsort {

using namespace console;

// Reads ten values into one shared array, prints them, sorts them in place and prints them again.
t_array10 array_a{};

void print_array(t_array10 values) {
  for (const std::int32_t value : values) array_value_statement(value);
}

void sort_array(t_array10& values) {
  bool swapped = true;
  while (swapped) {
    swapped = false;
    for (std::size_t k = 0; k + 1 < values.size(); ++k) {
      // Strict comparison: swapping equal neighbours would set the flag on every pass, and the
      // loop would never end.
      if (values[k + 1] < values[k]) {
        std::swap(values[k], values[k + 1]);
        swapped = true;
      }
    }
  }
}

void run_ascsort() {
  read_array(array_a, "-й элемент массива A:"_console);
  line_statement("Введенный массив A:"_console);
  print_array(array_a);
  // Overwrites the entered order, so the first listing must come before it.
  sort_array(array_a);
  empty_line_statement();
  print_array(array_a);
  wait_for_enter_statement();
}

}  // namespace ascsort
