// SPDX-License-Identifier: MIT
#include "oddfirst/oddfirst.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "test_support.h"

namespace {

using t_matrix = std::vector<std::vector<std::uint8_t>>;

// `m` ordered by order_rows, through the program's own matrix.
t_matrix ordered(t_matrix m) {
  oddfirst::rows = static_cast<std::uint8_t>(m.size());
  oddfirst::cols = static_cast<std::uint8_t>(m.empty() ? 0 : m[0].size());
  for (std::size_t i = 0; i < m.size(); ++i)
    std::copy(m[i].begin(), m[i].end(), oddfirst::matrix[i]);
  oddfirst::order_rows(oddfirst::matrix);
  for (std::size_t i = 0; i < m.size(); ++i)
    std::copy_n(oddfirst::matrix[i], m[i].size(), m[i].begin());
  return m;
}

TEST(OrderRows, PutsOddValuesFirstKeepingBothOrders) {
  const std::pair<t_matrix, t_matrix> cases[] = {
      {{{4, 7}}, {{7, 4}}},
      {{{0, 1, 43, 10}, {13, 33, 15, 8}, {18, 21, 4, 23}},
       {{1, 43, 0, 10}, {13, 33, 15, 8}, {21, 23, 18, 4}}},
      {{{0, 1, 44, 255}}, {{1, 255, 0, 44}}},
      {{{2, 4, 6, 1, 3, 5}}, {{1, 3, 5, 2, 4, 6}}},  // evens travel several places in one pass
      {{{8, 6, 4, 2}}, {{8, 6, 4, 2}}},
      {{{9, 7, 5, 3}}, {{9, 7, 5, 3}}},
      {{{6}, {3}}, {{6}, {3}}},  // one column
      {{{}, {}, {}}, {{}, {}, {}}},
      {{}, {}},
  };
  for (const auto& [before, after] : cases) EXPECT_EQ(ordered(before), after);
}

// The ordering as a user of the program knows it: exchange an even value with the odd value that
// directly follows it, pass after pass over the whole row, until a pass exchanges nothing.
std::vector<std::uint8_t> exchange_passes(std::vector<std::uint8_t> row) {
  bool exchanged = row.size() >= 2;
  while (exchanged) {
    exchanged = false;
    for (std::size_t j = 0; j + 1 < row.size(); ++j) {
      if (row[j] % 2 == 0 && row[j + 1] % 2 == 1) {
        std::swap(row[j], row[j + 1]);
        exchanged = true;
      }
    }
  }
  return row;
}

TEST(OrderRows, EndsWhereTheExchangePassesEnd) {
  std::uint32_t state = 12345;
  for (const int width : {2, 3, 17, 254, 255}) {
    t_matrix m(20, std::vector<std::uint8_t>(static_cast<std::size_t>(width)));
    for (auto& row : m) {
      for (auto& v : row) {
        state = state * 1103515245u + 12345u;
        v = static_cast<std::uint8_t>(state >> 16);
      }
    }
    t_matrix expected;
    for (const auto& row : m) expected.push_back(exchange_passes(row));
    EXPECT_EQ(ordered(m), expected) << "width " << width;
  }
}

// Full rows, among them one whose 255 values are all even and so all wait in the even store.
TEST(OrderRows, IsAStablePartitionOfAFullRow) {
  const std::pair<const char*, std::uint8_t (*)(int)> rows[] = {
      {"mixed", [](int j) { return static_cast<std::uint8_t>((j * 37) % 256); }},
      {"all even", [](int j) { return static_cast<std::uint8_t>(2 * j); }},
      {"all odd", [](int j) { return static_cast<std::uint8_t>(2 * j + 1); }},
      {"odd last", [](int j) { return static_cast<std::uint8_t>(j == 254 ? 3 : 2 * j); }},
  };
  for (const auto& [name, value] : rows) {
    std::vector<std::uint8_t> row(255);
    for (int j = 0; j < 255; ++j) row[static_cast<std::size_t>(j)] = value(j);
    std::vector<std::uint8_t> expected;
    for (const auto v : row)
      if (v % 2 == 1) expected.push_back(v);
    for (const auto v : row)
      if (v % 2 == 0) expected.push_back(v);
    EXPECT_EQ(ordered({row, row}), (t_matrix{expected, expected})) << name;
  }
}

// The sizes of the menu's last pass are the matrix's, whatever an earlier pass asked for.
TEST(ReadMatrix, HoldsTheLastSizesGiven) {
  console_test::t_memory_os os;
  os.input = "3\n5\n7\n2\n2\n3\n\n";
  ASSERT_EQ(console_test::run_program(os, console_test::program_entries[0]), 0) << os.err;
  EXPECT_EQ(oddfirst::matrix.row_count, 2u);
  EXPECT_EQ(oddfirst::matrix.col_count, 3u);
}

}  // namespace
