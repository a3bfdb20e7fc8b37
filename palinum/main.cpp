// SPDX-License-Identifier: MIT
#include "console/console.h"
#include "palinum/palinum.h"

// Should run_program return, main ends with status 0.
int main(int argc, char** argv) { console::run_program(argc, argv, palinum::run_palinum); }
