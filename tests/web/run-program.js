#!/usr/bin/env node
// SPDX-License-Identifier: MIT
// Runs a program of the page's build under Node as a process would run: its standard input from
// ours, its standard output and error to ours, its exit code ours. The program goes through
// web/program.js, as on the page.
//
//   node tests/web/run-program.js --stdout=file|device <program>.js
//   node tests/web/run-program.js --stdout=file|device --program=<name> <page>/page.js
//
// The second form runs the program's script as the page's one script holds it (see
// cmake/page-script.cmake).
//
// --stdout=file: standard output is a file. Input comes as a file gives it, as much as is asked
//   for; every write but the last must be a whole 128-byte block.
// --stdout=device: standard output is a character device, as the page's terminal is. Input comes
//   a line at a time, as a terminal gives it. When the program reads after an answer (a line with
//   more than blanks), its next question must be on the screen: new output since the answer that
//   ends with a colon, or all the output of the run when it waits for Enter at its end.
//
// A write or read that breaks these rules is told on standard error after the program's own
// report, which makes the golden run that compares standard error fail. Every third write to
// standard output is followed by a pause of the program, as the page makes it pause.
'use strict';
const fs = require('fs');
const path = require('path');
const { startProgram } = require('../../web/program.js');
const { programScript } = require('./page-script.js');

const block = 128;
const screenText = new TextDecoder('ibm866');
const args = process.argv.slice(2);
const kindOption = args.shift();
const pageProgram = args[0]?.startsWith('--program=') ? args.shift().slice(10) : undefined;
const [programPath] = args;
const kinds = { '--stdout=file': 'file', '--stdout=device': 'character_device' };
if (!kinds[kindOption] || !programPath || args.length !== 1 ||
  (pageProgram === undefined) === programPath.endsWith('page.js')) {
  console.error('usage: run-program.js --stdout=file|device <program>.js\n' +
    '       run-program.js --stdout=file|device --program=<name> <page>/page.js');
  process.exit(2);
}
const kind = kinds[kindOption];

/** The program's factory: its script's export, or what its script in the page defines. */
function factoryOf() {
  if (pageProgram === undefined) return require(path.resolve(programPath));
  const script = programScript(fs.readFileSync(programPath, 'utf8'), pageProgram);
  if (!script) throw new Error(`${programPath} holds no script of ${pageProgram}`);
  // The page's own script, given what a script of its own would have under Node.
  return new Function('require', '__dirname', '__filename',
    `${script.text}\nreturn ${pageProgram}Program;`)(
    require, path.dirname(path.resolve(programPath)), path.resolve(programPath));
}

const input = fs.readFileSync(0);
let position = 0;
const writes = [];
let written = '';
const faults = [];

// The screen at each read that waits for the answer to a new question: how long the output was
// when the last answer was taken, and when the program read again.
const asked = [];
let answeredAt = 0;
let answered = true;  // the first question has no answer before it
let lineHasToken = false;

function take(size) {
  if (answered) asked.push({ answeredAt, readAt: written.length });
  answered = false;
  let end = Math.min(input.length, position + size);
  if (kind === 'character_device') {
    const lineEnd = input.indexOf(0x0a, position);
    if (lineEnd >= 0 && lineEnd < end) end = lineEnd + 1;
  }
  const bytes = input.subarray(position, end);
  position = end;
  lineHasToken ||= bytes.some((byte) => byte > 0x20);
  if (bytes.at(-1) === 0x0a) {
    if (lineHasToken) [answered, answeredAt] = [true, written.length];
    lineHasToken = false;
  }
  return bytes;
}

// Every other read is answered at once and the rest wait for a promise, as on the page, where a
// read waits for a line or for the screen: both ways are taken in every run.
let reads = 0;
const readNow = (size) => (reads++ % 2 === 0 ? take(size) : null);
const read = (size) => Promise.resolve(take(size));

// Every third write to standard output asks the program to pause for a task, as the page does
// when it has run for its time: the program goes on after it as if it had not paused.
let outputs = 0;
const pauseDue = () => outputs % 3 === 0;
const pause = () => new Promise((resolve) => { setImmediate(resolve); });

function questionsLate() {
  return asked.filter(({ answeredAt: from, readAt }) =>
    !(readAt > from && written[readAt - 1] === ':') && readAt !== written.length);
}

startProgram(factoryOf(), pageProgram ? `${pageProgram}.js` : path.basename(programPath), {
  failed(error) {
    console.error(`run-program.js: the run failed: ${error.stack}`);
    process.exitCode = 3;
  },
  stdoutKind: kind,
  read,
  readNow,
  pauseDue,
  pause,
  writeOutput(bytes) {
    outputs += 1;
    writes.push(bytes.length);
    written += Buffer.from(bytes).toString('latin1');
    fs.writeSync(1, bytes);
  },
  writeError: (bytes) => fs.writeSync(2, bytes),
  exit(code) {
    if (kind === 'file' && writes.slice(0, -1).some((size) => size !== block)) {
      faults.push(`writes of ${writes.join(', ')} bytes, not 128-byte blocks`);
    }
    if (kind === 'character_device') {
      for (const { readAt } of questionsLate()) {
        const shown = Buffer.from(written.slice(Math.max(0, readAt - 40), readAt), 'latin1');
        const text = JSON.stringify(screenText.decode(shown));
        faults.push(`a read while the screen shows only ${text}`);
      }
    }
    for (const fault of faults) console.error(`run-program.js: ${fault}`);
    process.exitCode = code;
  },
});
