// SPDX-License-Identifier: MIT
// Runs each workload of workloads.h once over the same values, for callgrind to count the
// instructions of each (bench/run takes the inclusive cost of every workload function and divides
// it by the number of values). Run alone it only prints the number of values.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/workloads.h"

int main(int argc, char** argv) {
  const std::size_t count = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 10000;
  const std::vector<std::int32_t> values = bench::make_values(count);

  console_test::t_memory_os os;
  os.input = bench::make_typed_input(values);
  os.out.reserve(12 * count);
  const std::vector<std::string_view> tokens = bench::split_lines(os.input);
  std::string out(12 * count, '\0');

  // Each pair must agree, or one side measured something else.
  const bool same_sums = bench::read_with_console(os, count) == bench::read_with_from_chars(tokens);
  bench::write_with_console(os, values);
  const std::size_t length = bench::write_with_to_chars(values, out);
  const bool same_text = os.out == out.substr(0, length);
  if (!same_sums || !same_text) {
    (void)std::fputs("number_cost: the console and the standard library disagree\n", stderr);
    return 1;
  }
  std::printf("%zu values\n", count);
  return 0;
}
