// SPDX-License-Identifier: MIT
#include "console/menu.h"

#include "console/console.h"
#include "console/message.h"
#include "console/statements.h"

namespace console {

std::uint32_t seed = 0;

std::uint32_t random_below(std::uint32_t bound) {
  seed = seed * 134775813u + 1u;
  return static_cast<std::uint32_t>((static_cast<std::uint64_t>(seed) * bound) >> 32);
}

std::uint8_t ask_input_mode(std::string_view title, const std::function<void()>& after_choice) {
  std::uint8_t choice = 0;
  while (choice != 1 && choice != 2) {
    line_statement(title);
    line_statement("введите \"1\" для ввода вручную"_cp1251);
    line_statement("введите \"2\" для ввода генератором случайных чисел"_cp1251);
    prompt_statement("Выбор:"_cp1251);

    const std::int32_t value = read_int();
    const bool answered = detail::last_read_found_token();
    skip_line();
    io_check();
    choice = static_cast<std::uint8_t>(value);

    if (after_choice) after_choice();

    // Past the end of the input every answer is 0: the menu would come back forever.
    if (!answered) {
      detail::leave_failure(100);
      io_check();
    }
  }
  return choice;
}

}  // namespace console
