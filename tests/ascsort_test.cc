// SPDX-License-Identifier: MIT
#include "ascsort/ascsort.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

using console::t_array10;

// Sorts each input in place and compares the whole array with the expected one, covering repeated
// values, reversed order and both 32-bit limits, where comparing by subtraction would overflow.
TEST(SortArray, SortsAscending) {
  const std::pair<t_array10, t_array10> cases[] = {
      {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
      {{4, 4, 4, 4, 4, 4, 4, 4, 4, 4}, {4, 4, 4, 4, 4, 4, 4, 4, 4, 4}},
      {{10, 9, 8, 7, 6, 5, 4, 3, 2, 1}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
      {{3, 1, 3, 2, 3, 0, 0, 5, -5, 3}, {-5, 0, 0, 1, 2, 3, 3, 3, 3, 5}},
      {{INT32_MAX, 0, INT32_MIN, -1, 1, INT32_MAX, INT32_MIN, 7, -7, 0},
       {INT32_MIN, INT32_MIN, -7, -1, 0, 0, 1, 7, INT32_MAX, INT32_MAX}},
      {{-1000, -938, 722, -595, -455, 343, -363, -677, -256, -149},
       {-1000, -938, -677, -595, -455, -363, -256, -149, 343, 722}},
  };
  // The binding copies each pair: `cases` is const, and sort_array needs an array it can change.
  for (auto [values, sorted] : cases) {
    ascsort::sort_array(values);
    EXPECT_EQ(values, sorted);
  }
}

}  // namespace
