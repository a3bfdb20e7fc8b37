# SPDX-License-Identifier: MIT
# The failure report as every test expects it, written once. report_matches.cmake reads it here;
# tests/CMakeLists.txt makes of it the C++ tests' report_pattern.h (report_pattern_header) and
# gives the scripts and the JavaScript tests the regular expression of its first line
# (REPORT_FIRST_LINE in their environment).
#
# Three marks stand for what a report does not share with another: @PROGRAM@ is the program's
# file name (oddfirst, oddfirst.exe), @ADDRESS@ the id of the failed check (t_check_site in
# console/console.h), @MESSAGE@ the failure's message with its full stop. A golden .err file holds
# its report with the first alone: the id of the check that its case fails at is the same on every
# system and in every build, and written out.
set(REPORT_PATTERN "Exception EInOutError in module @PROGRAM@ at @ADDRESS@.\r\n@MESSAGE@\r\n\r\n")
# What @ADDRESS@ stands for: this many of these characters.
set(REPORT_ADDRESS_DIGITS "0123456789ABCDEF")
set(REPORT_ADDRESS_LENGTH 8)

# Sets <out> to <text> with every character that a regular expression gives a meaning escaped.
function(report_regex_escape out text)
  string(REGEX REPLACE "([][.*+?^$(){}|\\\\])" "\\\\\\1" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# Sets <out> to an extended regular expression (sed -E, JavaScript) of the report's first line,
# whose one group is the address. It ends at the line's CR, or at its LF where a reader has taken
# the CR away. With CMAKE, CMake's own kind, which counts no repetitions and has no end of line:
# it matches from the start of the report to the address's full stop.
function(report_first_line_regex out)
  string(REGEX REPLACE "\r\n.*" "" line "${REPORT_PATTERN}")
  report_regex_escape(line "${line}")
  string(REPLACE "@PROGRAM@" ".+" line "${line}")
  if(ARGV1 STREQUAL "CMAKE")
    string(REPEAT "[${REPORT_ADDRESS_DIGITS}]" ${REPORT_ADDRESS_LENGTH} address)
    string(REPLACE "@ADDRESS@" "(${address})" line "${line}")
    set(${out} "^${line}" PARENT_SCOPE)
  else()
    string(REPLACE "@ADDRESS@" "([${REPORT_ADDRESS_DIGITS}]{${REPORT_ADDRESS_LENGTH}})" line
      "${line}")
    set(${out} "^${line}\\r?$" PARENT_SCOPE)
  endif()
endfunction()

# Writes <file>, a C++ header of the pattern for tests/test_support.h.
function(report_pattern_header file)
  string(REPLACE "\r" "\\r" text "${REPORT_PATTERN}")
  string(REPLACE "\n" "\\n" text "${text}")
  file(CONFIGURE OUTPUT "${file}" CONTENT [[
// SPDX-License-Identifier: MIT
// Made by tests/report_pattern.cmake, the one definition of the failure report that the tests
// expect; see there.
#pragma once

#include <cstddef>
#include <string_view>

namespace console_test {

inline constexpr std::string_view report_pattern_text = "${text}";
inline constexpr std::string_view report_address_digits = "${REPORT_ADDRESS_DIGITS}";
inline constexpr std::size_t report_address_length = ${REPORT_ADDRESS_LENGTH};

}  // namespace console_test
]])
endfunction()
