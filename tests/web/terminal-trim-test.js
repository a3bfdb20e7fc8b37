#!/usr/bin/env node
// SPDX-License-Identifier: MIT
// A flood of output through web/terminal-screen.js's TerminalScreen on xterm.js's headless
// terminal: the rows that would scroll out of the scrollback unseen are left out (the terminal is
// given far less than was written), and the screen, its scrollback and its cursor end as those of
// a terminal given every character. By kinds of text, in a table: lines, long lines that wrap,
// a prompt's CR, the echo's escape sequences before and among the lines.
//
//   node tests/web/terminal-trim-test.js
'use strict';
const assert = require('node:assert/strict');
const test = require('node:test');
const { Terminal } = require('@xterm/headless');
const { TerminalScreen } = require('../../web/terminal-screen.js');
const { held, written } = require('./terminal-state.js');

const options = { cols: 20, rows: 5, scrollback: 30, allowProposedApi: true };
const lines = (count, line) => Array.from({ length: count }, (_, at) => line(at)).join('');

// [the kind, the texts written one after another, whether rows are left out]
const cases = [
  ['lines', [lines(3000, (at) => `строка ${at}\r\n`)], true],
  ['long lines that wrap', [lines(1000, (at) => `${String(at).padStart(5, '0')}${'ж'.repeat(50)}\r\n`)],
    true],
  // Before its first CR the cursor's column is not known: nothing is left out.
  ['lines with no CR, then a CR', [lines(2000, (at) => `${at % 10}\n`), '\rend'], false],
  ['full rows ended by a line feed', [lines(2000, () => `${'x'.repeat(20)}\r\n`)], true],
  ['the echo\'s moves before the lines', ['\x1b[2A\x1b[5G\x1b[J', lines(3000, (at) => `${at}\r\n`)],
    true],
  ['a prompt redrawn in every line', [lines(1500, (at) => `Выбор:${at}\x1b[6G\x1b[J${at}\r\n`)],
    false],
  ['lines in many writes', Array.from({ length: 3000 }, (_, at) => `${at}:\r\n`), true],
  ['a line after the lines, and a move back up into them',
    [lines(3000, (at) => `${at}\r\n`), 'last', '\x1b[3A\x1b[2Gup'], true],
];

test('a flood: rows left out where they never show, the screen as the terminal\'s own',
  async (t) => {
    for (const [kind, texts, leavesOut] of cases) {
      await t.test(kind, async () => {
        const direct = new Terminal(options);
        await written(direct, texts.join(''));
        const terminal = new Terminal(options);
        let given = 0;
        const write = terminal.write.bind(terminal);
        terminal.write = (text, done) => {
          given += text.length;
          write(text, done);
        };
        const screen = new TerminalScreen(terminal);
        for (const text of texts) screen.write(text);
        await screen.caughtUp(0);
        await written(terminal, '');
        assert.deepEqual(held(terminal), held(direct));
        const all = texts.reduce((sum, text) => sum + text.length, 0);
        if (leavesOut) assert.ok(given < all / 4, `given ${given} of ${all}`);
        else assert.equal(given, all);
      });
    }
  });
