// SPDX-License-Identifier: MIT
#include "console/menu.h"

#include "console/statements.h"

namespace console {

std::uint32_t seed = 0;

std::uint32_t random_below(std::uint32_t bound) {
  seed = seed * 134775813u + 1u;
  return static_cast<std::uint32_t>((static_cast<std::uint64_t>(seed) * bound) >> 32);
}

std::uint8_t ask_input_mode(t_console_text title, void (*after_choice)()) {
  std::uint8_t choice = 0;
  while (choice != 1 && choice != 2) {
    line_statement(title);
    line_statement("введите \"1\" для ввода вручную"_console);
    line_statement("введите \"2\" для ввода генератором случайных чисел"_console);
    prompt_statement("Выбор:"_console);
    const t_number_read answer = number_or_end_statement();
    choice = static_cast<std::uint8_t>(answer.value);

    if (after_choice != nullptr) after_choice();

    // Past the end of the input every answer is 0: the menu would come back forever.
    if (answer.input_ended) read_beyond_end_statement();
  }
  return choice;
}

}  // namespace console
