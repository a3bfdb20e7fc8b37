#!/usr/bin/env node
// SPDX-License-Identifier: MIT
// Runs a program of the page's build under Node as a process would run: its standard input from
// ours, its standard output and error to ours, its exit code ours. The program goes through
// web/program.js, as on the page.
//
//   node tests/web/run-program.js --stdout=file|device <program>.js
//
// --stdout=file: standard output is a file. Input comes as a file gives it, as much as is asked
//   for; every write but the last must be a whole 128-byte block.
// --stdout=device: standard output is a character device, as the page's terminal is. Input comes
//   a line at a time, as a terminal gives it; whenever the program reads, everything it wrote must
//   already be out, ending with a prompt's colon or a line end.
//
// A write or read that breaks these rules is told on standard error after the program's own
// report, which makes the golden run that compares standard error fail.
'use strict';
const fs = require('fs');
const path = require('path');
const { startProgram } = require('../../web/program.js');

const block = 128;
const [kindOption, programPath] = process.argv.slice(2);
const kinds = { '--stdout=file': 'file', '--stdout=device': 'character_device' };
if (!kinds[kindOption] || !programPath) {
  console.error('usage: run-program.js --stdout=file|device <program>.js');
  process.exit(2);
}
const kind = kinds[kindOption];

const input = fs.readFileSync(0);
let position = 0;
const writes = [];
let written = '';
const faults = [];

function read(size) {
  if (kind === 'character_device' && !/(:|\n)$/.test(written)) {
    faults.push(`a read while the screen shows ${JSON.stringify(written.slice(-40))}`);
  }
  let end = Math.min(input.length, position + size);
  if (kind === 'character_device') {
    const lineEnd = input.indexOf(0x0a, position);
    if (lineEnd >= 0 && lineEnd < end) end = lineEnd + 1;
  }
  const bytes = input.subarray(position, end);
  position = end;
  return Promise.resolve(bytes);
}

startProgram(require(path.resolve(programPath)), path.basename(programPath), {
  stdoutKind: kind,
  read,
  writeOutput(bytes) {
    writes.push(bytes.length);
    written += Buffer.from(bytes).toString('latin1');
    fs.writeSync(1, bytes);
  },
  writeError: (bytes) => fs.writeSync(2, bytes),
  exit(code) {
    if (kind === 'file' && writes.slice(0, -1).some((size) => size !== block)) {
      faults.push(`writes of ${writes.join(', ')} bytes, not 128-byte blocks`);
    }
    if (kind === 'character_device' && writes.some((size) => size > block)) {
      faults.push(`a write of more than ${block} bytes`);
    }
    for (const fault of faults) console.error(`run-program.js: ${fault}`);
    process.exitCode = code;
  },
});
