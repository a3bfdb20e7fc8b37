// SPDX-License-Identifier: MIT
#include "console/console.h"
#include "oddfirst/oddfirst.h"

// Passes run_oddfirst uncalled; run_program gets the command line with it.
int main(int argc, char** argv) { console::run_program(argc, argv, oddfirst::run_oddfirst); }
