#include <gtest/gtest.h>

#include <vector>

#include "oddfirst/oddfirst.h"

namespace {

using oddfirst::t_matrix;

t_matrix ordered(t_matrix m) {
  oddfirst::rows = static_cast<std::uint8_t>(m.size());
  oddfirst::cols = static_cast<std::uint8_t>(m.empty() ? 0 : m[0].size());
  oddfirst::order_rows(m);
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

TEST(OrderRows, IsAStablePartitionOfAFullRow) {
  std::vector<std::uint8_t> row;
  for (int v = 0; v < 255; ++v) row.push_back(static_cast<std::uint8_t>((v * 37) % 256));
  std::vector<std::uint8_t> expected;
  for (const auto v : row) if (v % 2 == 1) expected.push_back(v);
  for (const auto v : row) if (v % 2 == 0) expected.push_back(v);
  EXPECT_EQ(ordered({row}), t_matrix{expected});
}

}  // namespace
