// SPDX-License-Identifier: MIT
#include "ascsort/ascsort.h"
#include "console/console.h"

// run_program ends the process itself, so control never returns here.
int main(int argc, char** argv) { console::run_program(argc, argv, ascsort::run_ascsort); }
