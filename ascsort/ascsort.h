// SPDX-License-Identifier: MIT
// ascsort: ten integers sorted ascending.
#pragma once

#include "console/array_entry.h"

namespace ascsort {

/// The program's ten values.
extern console::t_array10 array_a;

/// Writes the ten values, each after one blank, with no caption and no line end.
void print_array(console::t_array10 values);

/// Bubble sort with a swap flag over all nine neighbouring pairs until a pass exchanges nothing.
void sort_array(console::t_array10& values);

/// The main sequence.
void run_ascsort();

}  // namespace ascsort
