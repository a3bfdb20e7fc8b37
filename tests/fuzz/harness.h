// SPDX-License-Identifier: MIT
// The checks that the fuzzers run on every input, kept apart from libFuzzer so that the ordinary
// test build can replay the kept corpus through them. Each gives an empty string when the input
// passes and a description of the fault otherwise.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace fuzz_harness {

/// The number reader over `bytes`: parse_number on them as one token, and the number statements
/// of a program reading them as its standard input, both against the plain reference; and, for
/// the int32 in the first four bytes, its decimal and hexadecimal texts read back to itself.
std::string check_number_reader(std::string_view bytes);

/// One of the three programs, picked by the first byte (which also picks a console or a file
/// as standard output, and the size of the reads), run in-process over the rest as its standard
/// input: it must end with 0 or 1, with a well-formed report on 1, and write a bounded output.
std::string check_program(std::string_view bytes);

/// Whether every int32 from `first` to `last` reads back from its decimal text and from each of
/// its hexadecimal texts; the first value that does not, as a description.
std::string check_round_trips(std::int64_t first, std::int64_t last);

}  // namespace fuzz_harness
