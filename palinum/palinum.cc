// SPDX-License-Identifier: MIT
#include "palinum/palinum.h"

#include <charconv>
#include <cstdint>

#include "console/console.h"
#include "console/message.h"
#include "console/number.h"
#include "console/statements.h"

namespace palinum {

using namespace console;

t_array10 numbers{};

namespace {

std::string decimal_text(std::int64_t value) {
  char digits[24];
  return {digits, std::to_chars(digits, digits + sizeof digits, value).ptr};
}

}  // namespace

void print_array(t_array10 values) {
  line_statement("Введенный массив:"_cp1251);
  for (const std::int32_t value : values) blank_value_statement(value);
  empty_line_statement();
}

bool is_palindrome(std::string text) {
  std::int32_t value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  // The magnitude is formed in 64 bits: that of -2147483648 does not fit 32.
  const std::int64_t wide = value;
  text = decimal_text(wide < 0 ? -wide : wide);
  const std::size_t length = text.size();
  bool result = true;
  for (std::size_t i = 0; i < length / 2; ++i) {
    if (text[i] != text[length - 1 - i]) result = false;
  }
  return result;
}

void run_palinum() {
  std::int32_t count = 0;
  read_array(numbers, "-й элемент массива:"_cp1251);
  print_array(numbers);
  for (const std::int32_t value : numbers) {
    char digits[max_int_text];
    if (is_palindrome(std::string(digits, format_int(value, digits)))) ++count;
  }
  write_text(to_console_text("Количество элементов массива - палиндромов: "_cp1251));
  write_int(count);
  end_line();
  io_check();
  wait_for_enter_statement();
}

}  // namespace palinum
