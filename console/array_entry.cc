// SPDX-License-Identifier: MIT
#include "console/array_entry.h"

#include "console/menu.h"
#include "console/statements.h"

namespace console {

// Fills the array in index order: mode 1 reads typed numbers, any other answer draws random
// values.
void read_array(t_array10& target, t_console_text element_prompt) {
  if (ask_input_mode("Выберите способ ввода массива."_console) == 1) {
    for (std::int32_t k = 1; k <= 10; ++k) {
      prompt_statement(k, element_prompt);
      // Prompts count from 1, so k = 10 fills index 9.
      target[static_cast<std::size_t>(k - 1)] = number_statement();
    }
  } else {
    for (auto& element : target) element = static_cast<std::int32_t>(random_below(2000)) - 1000;
  }
}

}  // namespace console
