#!/usr/bin/env node
// SPDX-License-Identifier: MIT
// The failure report's address names the check that failed: in the page's build too it must be
// the same on every run of a check and differ between checks, as on the other systems. There it
// is the offset in the WebAssembly module of the check's call, which the link writes into the
// call (cmake/mark-check-sites.js): the module must hold a call there, right after the constant
// that gives its own offset.
//
//   node tests/web/check-sites.js <build dir> <golden dir>
'use strict';
const { execFileSync } = require('child_process');
const fs = require('fs');
const path = require('path');

const [buildDir, goldenDir] = process.argv.slice(2);
// Golden cases that fail at different checks of one program; two cases of one row would fail at
// the same check.
const sites = {
  palinum: ['not_a_number_in_menu', 'not_a_number_in_entry', 'input_ends_in_menu'],
  oddfirst: ['not_a_number_at_size', 'not_a_number_mid_entry', 'input_ends_in_menu'],
  ascsort: ['not_a_number_in_entry', 'input_ends_in_menu'],
};

// A run takes a fraction of a second; one still going after a minute has met a loop.
const timeLimit = 60;

function address(program, goldenCase) {
  let err = '';
  try {
    execFileSync(process.execPath, [path.join(__dirname, 'run-program.js'), '--stdout=file',
      path.join(buildDir, program, `${program}.js`)],
    { input: fs.readFileSync(path.join(goldenDir, program, `${goldenCase}.in`)), stdio: 'pipe',
      timeout: timeLimit * 1000, killSignal: 'SIGKILL' });
  } catch (error) {
    if (error.code === 'ETIMEDOUT') {
      throw new Error(`${program} ${goldenCase}: still running after ${timeLimit} s, and stopped`);
    }
    err = error.stderr.toString();
  }
  const found = / at ([0-9A-F]{8})\.\r\n/.exec(err);
  if (!found) throw new Error(`${program} ${goldenCase}: no report with an address:\n${err}`);
  return found[1];
}

/** The program's WebAssembly module, as base64 in its script. */
function wasmModule(program) {
  const script = fs.readFileSync(path.join(buildDir, program, `${program}.js`), 'utf8');
  return Buffer.from(/data:application\/octet-stream;base64,([A-Za-z0-9+/=]+)/.exec(script)[1],
    'base64');
}

/** Whether the module has, at the offset, i32.const <offset> (5 bytes) and then a call. */
function namesItsCall(module, offset) {
  const constant = [0, 7, 14, 21].map((shift) => ((offset >>> shift) & 0x7f) | 0x80)
    .concat(offset >>> 28);
  return module[offset] === 0x10 && module[offset - 6] === 0x41 &&
    constant.every((byte, i) => module[offset - 5 + i] === byte);
}

let failures = 0;
for (const [program, cases] of Object.entries(sites)) {
  const seen = new Map();
  const module = wasmModule(program);
  for (const goldenCase of cases) {
    const first = address(program, goldenCase);
    const again = address(program, goldenCase);
    if (again !== first) {
      console.error(`${program} ${goldenCase}: ${first}, then ${again} on a second run`);
      failures += 1;
    }
    if (first === '00000000' || seen.has(first)) {
      console.error(`${program} ${goldenCase}: ${first}, zero or another check's address`);
      failures += 1;
    }
    if (!namesItsCall(module, parseInt(first, 16))) {
      console.error(`${program} ${goldenCase}: ${first} is not the offset of a check's call`);
      failures += 1;
    }
    seen.set(first, goldenCase);
    console.log(`${program} ${goldenCase}: ${first}`);
  }
}
process.exitCode = failures ? 1 : 0;
