// SPDX-License-Identifier: MIT
// Every int32, written in decimal and in each hexadecimal form, reads back to itself. All 2^32
// values, split among the machine's cores; it takes minutes, so it runs on demand only:
//   cmake --workflow --preset exhaustive
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "fuzz/harness.h"

int main() {
  const auto start = std::chrono::steady_clock::now();
  constexpr std::int64_t first = INT32_MIN;
  constexpr std::int64_t count = std::int64_t{1} << 32;
  const std::int64_t workers = std::max(1u, std::thread::hardware_concurrency());
  std::vector<std::string> faults(static_cast<std::size_t>(workers));
  std::vector<std::thread> threads;
  for (std::int64_t w = 0; w < workers; ++w) {
    threads.emplace_back([w, workers, &faults] {
      const std::int64_t from = first + count * w / workers;
      const std::int64_t to = first + count * (w + 1) / workers - 1;
      faults[static_cast<std::size_t>(w)] = fuzz_harness::check_round_trips(from, to);
    });
  }
  for (auto& thread : threads) thread.join();

  const auto seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  int failed = 0;
  for (const auto& fault : faults) {
    if (!fault.empty()) {
      std::printf("%s\n", fault.c_str());
      failed = 1;
    }
  }
  std::printf("%s: all %lld int32 values in 7 forms each, %lld threads, %.0f s\n",
              failed ? "FAILED" : "passed", static_cast<long long>(count),
              static_cast<long long>(workers), seconds);
  return failed;
}
