#!/usr/bin/env node
// SPDX-License-Identifier: MIT
// web/run.js's TerminalScreen over a terminal that takes each write later, when the test says, as
// xterm.js does: a long text reaches it in parts, one at a time and in order; how far it is behind
// is known, and a wait for it to catch up ends when it has; a reset drops the texts not yet given
// to it, never one it was given, and a new width waits for the parts before it.
//
//   node tests/web/terminal-screen-test.js
'use strict';
const { TerminalScreen } = require('../../web/run.js');

/** A terminal whose writes are taken only by take(): the calls it got, in order. */
function laterTerminal() {
  const calls = [];
  const waiting = [];
  return {
    calls,
    rows: 24,
    options: {},
    write(text, done) {
      calls.push(`write ${text.length} ${text[0]}`);
      waiting.push(done);
    },
    reset: () => calls.push('reset'),
    resize: (columns) => calls.push(`resize ${columns}`),
    /** Takes the oldest write given; false when none waits. */
    take() {
      const done = waiting.shift();
      if (done) done();
      return done !== undefined;
    },
  };
}

const failures = [];
function expect(what, actual, expected) {
  if (JSON.stringify(actual) !== JSON.stringify(expected)) {
    failures.push(`${what}: ${JSON.stringify(actual)}, not ${JSON.stringify(expected)}`);
  }
}
const settled = () => new Promise(setImmediate);

async function main() {
  {
    // 40,000 characters: parts of 16,384, 16,384 and 7,232, each given once the last is taken.
    const terminal = laterTerminal();
    const screen = new TerminalScreen(terminal);
    screen.write('a'.repeat(40000));
    screen.resize(60);
    screen.write('b');
    expect('a long text: what the terminal has at first', terminal.calls, ['write 16384 a']);
    expect('a long text: behind at first', screen.behind, 40001);
    let caughtUp = false;
    screen.caughtUp(20000).then(() => { caughtUp = true; });
    terminal.take();
    await settled();
    expect('a long text: behind after a part', [screen.behind, caughtUp], [23617, false]);
    terminal.take();
    await settled();
    expect('a long text: behind after two parts', [screen.behind, caughtUp], [7233, true]);
    while (terminal.take());
    expect('a long text, a new width, a text: in order', terminal.calls,
      ['write 16384 a', 'write 16384 a', 'write 7232 a', 'resize 60', 'write 1 b']);
    expect('a long text: behind at the end', screen.behind, 0);
  }
  {
    // A reset while a part is with the terminal: that part is taken, the rest dropped.
    const terminal = laterTerminal();
    const screen = new TerminalScreen(terminal);
    screen.write('o'.repeat(50000));
    let waited = false;
    screen.caughtUp(0).then(() => { waited = true; });
    screen.reset();
    screen.write('n');
    expect('a reset: what the terminal has before the part is taken', terminal.calls,
      ['write 16384 o']);
    while (terminal.take());
    await settled();
    expect('a reset: the old part, the reset, the new text', terminal.calls,
      ['write 16384 o', 'reset', 'write 1 n']);
    expect('a reset: behind at the end, and the wait', [screen.behind, waited], [0, true]);
  }
  if (failures.length) {
    for (const failure of failures) console.error(`terminal-screen-test.js: ${failure}`);
    process.exit(1);
  }
  console.log('terminal-screen-test.js: passed');
}

main();
