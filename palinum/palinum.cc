// SPDX-License-Identifier: MIT
#include "palinum/palinum.h"

#include <charconv>
#include <cstdint>

#include "console/number.h"
#include "console/statements.h"

namespace palinum {

using namespace console;

t_array10 numbers{};

namespace {

// The decimal text of `value`, as write_int writes it.
std::string decimal_text(std::int32_t value) {
  char digits[max_int_text];
  return {digits, format_int(value, digits)};
}

}  // namespace

void print_array(t_array10 values) {
  line_statement("Введенный массив:"_console);
  for (const std::int32_t value : values) array_value_statement(value);
  empty_line_statement();
}

bool is_palindrome(std::string text) {
  std::int32_t value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  // The magnitude's digits are the number's without its sign; that of -2147483648, which does
  // not fit 32 bits, among them.
  text = decimal_text(value);
  if (value < 0) text.erase(0, 1);
  const std::size_t length = text.size();
  bool result = true;
  for (std::size_t i = 0; i < length / 2; ++i) {
    if (text[i] != text[length - 1 - i]) result = false;
  }
  return result;
}

void run_palinum() {
  std::int32_t count = 0;
  read_array(numbers, "-й элемент массива:"_console);
  print_array(numbers);
  for (const std::int32_t value : numbers) {
    if (is_palindrome(decimal_text(value))) ++count;
  }
  text_with_number_statement("Количество элементов массива - палиндромов: "_console, count);
  wait_for_enter_statement();
}

}  // namespace palinum
