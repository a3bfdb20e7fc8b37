// SPDX-License-Identifier: MIT
// Micro-benchmarks of the console layer's hot paths, each beside the standard library call that
// does the bare job, so that a figure reads as a ratio. They report times; nothing here is a test.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "bench/workloads.h"
#include "console/console.h"
#include "console/message.h"
#include "console/number.h"

namespace {

using namespace console;

constexpr std::size_t batch = 1000;

// Reading a number: the whole number statement through the console layer, the token grammar alone,
// and std::from_chars alone.

void BM_NumberStatement(benchmark::State& state) {
  console_test::t_memory_os os;
  os.input = bench::make_typed_input(bench::make_values(batch));
  for (auto _ : state) benchmark::DoNotOptimize(bench::read_with_console(os, batch));
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(batch));
}
BENCHMARK(BM_NumberStatement);

void BM_ParseNumber(benchmark::State& state) {
  const std::string input = bench::make_typed_input(bench::make_values(batch));
  const std::vector<std::string_view> tokens = bench::split_lines(input);
  for (auto _ : state) {
    for (const std::string_view token : tokens) benchmark::DoNotOptimize(parse_number(token));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(batch));
}
BENCHMARK(BM_ParseNumber);

void BM_FromChars(benchmark::State& state) {
  const std::string input = bench::make_typed_input(bench::make_values(batch));
  const std::vector<std::string_view> tokens = bench::split_lines(input);
  for (auto _ : state) benchmark::DoNotOptimize(bench::read_with_from_chars(tokens));
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(batch));
}
BENCHMARK(BM_FromChars);

// Echoing a number: an array value statement through the console layer, format_int alone, and
// std::to_chars alone.

void BM_ListValueStatement(benchmark::State& state) {
  console_test::t_memory_os os;
  const std::vector<std::int32_t> values = bench::make_values(batch);
  os.out.reserve(12 * batch);
  for (auto _ : state) {
    bench::write_with_console(os, values);
    benchmark::DoNotOptimize(os.out.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(batch));
}
BENCHMARK(BM_ListValueStatement);

void BM_FormatInt(benchmark::State& state) {
  const std::vector<std::int32_t> values = bench::make_values(batch);
  char digits[max_int_text];
  for (auto _ : state) {
    for (const std::int32_t value : values) {
      benchmark::DoNotOptimize(format_int(value, digits));
      benchmark::ClobberMemory();
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(batch));
}
BENCHMARK(BM_FormatInt);

void BM_ToChars(benchmark::State& state) {
  const std::vector<std::int32_t> values = bench::make_values(batch);
  std::string out(12 * batch, '\0');
  for (auto _ : state) benchmark::DoNotOptimize(bench::write_with_to_chars(values, out));
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(batch));
}
BENCHMARK(BM_ToChars);

// Converting a message: the element prompt oddfirst writes for every typed value, and the longest
// message of the programs.

void BM_ToConsoleText(benchmark::State& state, std::string_view message) {
  for (auto _ : state) {
    const std::string text = to_console_text(message);
    benchmark::DoNotOptimize(text.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(message.size()));
}
BENCHMARK_CAPTURE(BM_ToConsoleText, ElementPrompt, "i,j-й элемент массива:"_cp1251);
BENCHMARK_CAPTURE(BM_ToConsoleText, LongestMessage,
                  "введите \"2\" для ввода генератором случайных чисел"_cp1251);

}  // namespace

BENCHMARK_MAIN();
