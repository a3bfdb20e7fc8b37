#!/usr/bin/env node
// SPDX-License-Identifier: MIT
// web/terminal-screen.js's TerminalScreen over a terminal that takes each write later, when the
// test says, as xterm.js does: a long text reaches it in parts, one at a time and in order; how
// far it is behind is known, and a wait for it to catch up ends when it has; a reset drops the
// texts not yet given to it, never one it was given, and a new width waits for the parts before
// it; while the page is hidden it is given nothing and nobody waits for it. Then, by generation
// against xterm.js's headless terminal: whatever is written, the rows that the screen leaves out
// (those that would scroll out of the scrollback unseen) change nothing of the screen, its
// scrollback or its cursor, and leaving them out happens when it can.
//
//   node tests/web/terminal-screen-test.js [--seed=N] [--count=N]
'use strict';
const assert = require('node:assert/strict');
const test = require('node:test');
const { Terminal } = require('@xterm/headless');
const { TerminalScreen } = require('../../web/terminal-screen.js');
const { random: generator } = require('./random.js');
const { held, written } = require('./terminal-state.js');

const option = (name, fallback) => Number(process.argv.slice(2)
  .find((arg) => arg.startsWith(`--${name}=`))?.slice(name.length + 3) ?? fallback);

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

const expect = (what, actual, expected) => assert.deepEqual(actual, expected, what);
const settled = () => new Promise(setImmediate);

// 40,000 characters: parts of 16,384, 16,384 and 7,232, each given once the last is taken.
test('a long text in parts', async () => {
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
    expect('a long text: no wait kept once it has ended', screen.waiters.length, 0);
});

// A part ends after its 256th line feed, whatever its length, or at 16,384 characters.
test('parts by line feeds and by length', async (t) => {
  const cases = [
    ['short lines', 'x\r\n'.repeat(600), ['write 768 x', 'write 768 x', 'write 264 x']],
    ['bare line feeds', '\n'.repeat(600), ['write 256 \n', 'write 256 \n', 'write 88 \n']],
    ['long lines', `${'y'.repeat(99)}\n`.repeat(300), ['write 16384 y', 'write 13616 y']],
  ];
  for (const [what, text, parts] of cases) {
    await t.test(what, () => {
      const terminal = laterTerminal();
      const screen = new TerminalScreen(terminal);
      screen.write(text);
      while (terminal.take());
      expect(what, terminal.calls, parts);
    });
  }
});

// A flood: the screen more than 64 K characters behind, until it has caught up.
test('a flood', async () => {
    const terminal = laterTerminal();
    const screen = new TerminalScreen(terminal);
    const floods = [];
    screen.onFlood = (flooding) => floods.push([flooding, screen.behind]);
    screen.write('s'.repeat(60000));
    screen.write('s'.repeat(10000));
    while (terminal.take());
    await settled();
    screen.write('s'.repeat(100));
    while (terminal.take());
    expect('a flood: begun past 64 K behind, ended when caught up, not for a short text', floods,
      [[true, 70000], [false, 0]]);
});

// A reset while a part is with the terminal: that part is taken, the rest dropped.
test('a reset while a part is with the terminal', async () => {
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
});

// Paced: after a part is taken the next waits until the page lets it (the next frame), unless a
// new text comes first; either way each part once and in order, and a late go() gives nothing.
test('paced: the next part when the page lets it', async () => {
  const terminal = laterTerminal();
  const screen = new TerminalScreen(terminal);
  const paced = [];
  screen.pace = (next) => paced.push(next);
  screen.write('p'.repeat(40000));
  terminal.take();
  expect('paced: nothing more given before the page lets it', [terminal.calls, paced.length],
    [['write 16384 p'], 1]);
  paced.shift()();
  expect('paced: the next part once let', terminal.calls, ['write 16384 p', 'write 16384 p']);
  terminal.take();
  screen.write('q');
  expect('paced: a new text gives the next part at once', terminal.calls,
    ['write 16384 p', 'write 16384 p', 'write 7232 p']);
  paced.shift()();
  expect('paced: a late go() gives nothing more', terminal.calls.length, 3);
  while (terminal.take() || paced.length) paced.splice(0).forEach((next) => next());
  expect('paced: all of it in order', terminal.calls,
    ['write 16384 p', 'write 16384 p', 'write 7232 p', 'write 1 q']);
  expect('paced: behind at the end', screen.behind, 0);
});

test('a hidden page: nothing given, nobody waits, all of it once shown', async () => {
  const terminal = laterTerminal();
  const screen = new TerminalScreen(terminal);
  screen.write('w'.repeat(20000));
  let waited = false;
  screen.caughtUp(0).then(() => { waited = true; });
  screen.hold(true);
  screen.write('h'.repeat(40000));
  screen.resize(60);
  let caughtUp = false;
  screen.caughtUp(0).then(() => { caughtUp = true; });
  await settled();
  expect('held: what the terminal has, whether within, the waits', [terminal.calls,
    screen.within(0), waited, caughtUp], [['write 16384 w'], true, true, true]);
  terminal.take();
  expect('held: nothing more given', terminal.calls, ['write 16384 w']);
  screen.hold(false);
  expect('shown: within', screen.within(0), false);
  while (terminal.take());
  expect('shown: all of it in order', terminal.calls, ['write 16384 w', 'write 3616 w',
    'write 16384 h', 'write 16384 h', 'write 7232 h', 'resize 60']);
  expect('shown: behind at the end', screen.behind, 0);
});

test('generated texts: the rows left out change nothing of the screen', async () => {
  await generated(option('seed', 20261216), option('count', 300));
});

/** Texts as the runs write them: lines of CP 866, long lines, an echo's escapes, bare LFs. */
function texts(random) {
  const letters = 'abc 0123456789:Выбор-йэлементмассива─│░';
  const line = (length) => Array.from({ length }, () => random.pick(letters)).join('');
  const pieces = [];
  const count = 1 + random.below(40);
  for (let piece = 0; piece < count; piece += 1) {
    const kind = random.below(20);
    if (kind < 10) {
      // Lines that end in CR LF, of any length up to a few rows.
      const lines = Array.from({ length: 1 + random.below(60) }, () =>
        `${line(random.below(random.below(4) === 0 ? 200 : 30))}\r\n`);
      pieces.push(lines.join(''));
    } else if (kind < 12) {
      pieces.push(line(random.below(400)));  // a prompt, or a long unfinished line
    } else if (kind < 14) {
      pieces.push(random.pick(['\r', '\n', '\r\n', '\n\n', '\r\r']));
    } else if (kind < 16) {
      pieces.push(random.pick(['\x1b[2A', '\x1b[1B', '\x1b[5G', '\x1b[J', '\x1b[K', '\b', '\t',
        '\x1b[3A\x1b[10Gxy', '\x07']));
    } else if (kind < 17) {
      pieces.push({ columns: random.pick([10, 17, 40, 80]) });
    } else {
      // Many short lines at once, as a long paste's echo and prompts.
      pieces.push(Array.from({ length: 100 + random.below(400) }, (_, index) =>
        `${index % 7}-й:${line(random.below(6))}\r\n`).join(''));
    }
  }
  return pieces;
}

async function generated(seed, count) {
  let trimmed = 0;
  for (let sequence = 0; sequence < count; sequence += 1) {
    const random = generator(seed + sequence);
    const options = { cols: random.pick([10, 20, 80]), rows: random.pick([3, 5, 24]),
      scrollback: random.pick([0, 5, 30, 200]), allowProposedApi: true };
    const pieces = texts(random);
    // Every text written straight to one terminal; through a TerminalScreen to the other, all at
    // once, so that the screen has a long queue to leave rows out of.
    const direct = new Terminal(options);
    for (const piece of pieces) {
      if (typeof piece === 'string') await written(direct, piece);
      else direct.resize(piece.columns, direct.rows);
    }
    const terminal = new Terminal(options);
    const screen = new TerminalScreen(terminal);
    let writtenLength = 0;
    for (const piece of pieces) {
      if (typeof piece === 'string') {
        screen.write(piece);
        writtenLength += piece.length;
      } else {
        screen.resize(piece.columns);
      }
    }
    let taken = 0;
    const write = terminal.write.bind(terminal);
    terminal.write = (text, done) => {
      taken += text.length;
      write(text, done);
    };
    await screen.caughtUp(0);
    await written(terminal, '');
    if (taken < writtenLength) trimmed += 1;
    const [expected, actual] = [held(direct), held(terminal)];
    assert.deepEqual(actual, expected, `sequence ${seed + sequence} ` +
      `(replay: --seed=${seed + sequence} --count=1): the screen differs from the terminal's own`);
  }
  // Sequences with a short scrollback and many rows written leave rows out; a change that never
  // does would pass the comparison above.
  assert.ok(count < 100 || trimmed >= count / 10,
    `only ${trimmed} of ${count} sequences left rows out`);
}

// A reader scrolled back into the scrollback: nothing is left out while they read, as what is
// drawn would move under their eyes; once back at the bottom, a flood's rows are left out again.
test('scrolled back: no rows left out', async () => {
  const terminal = new Terminal({ cols: 20, rows: 5, scrollback: 30, allowProposedApi: true });
  const screen = new TerminalScreen(terminal);
  let given = 0;
  const write = terminal.write.bind(terminal);
  terminal.write = (text, done) => {
    given += text.length;
    write(text, done);
  };
  const flood = Array.from({ length: 3000 }, (_, at) => `${at}\r\n`).join('');
  screen.write('a\r\n'.repeat(20));
  await screen.caughtUp(0);
  terminal.scrollLines(-3);
  given = 0;
  screen.write(flood);
  await screen.caughtUp(0);
  expect('scrolled back: every character given', given, flood.length);
  terminal.scrollToBottom();
  given = 0;
  screen.write(flood);
  await screen.caughtUp(0);
  assert.ok(given < flood.length / 4, `at the bottom: given ${given} of ${flood.length}`);
});

// Texts each taken before the next is written, as a page's writes come a task apart: a later
// text's rows make rows of an earlier one, already with the terminal, scroll out; nothing that
// was given is changed, nor anything added before the later text (a question's row goes on).
test('texts taken one by one: the screen as the terminal\'s own', async (t) => {
  const options = { cols: 20, rows: 5, scrollback: 30, allowProposedApi: true };
  const lines = Array.from({ length: 300 }, (_, at) => `${at}\r\n`).join('');
  const cases = [
    ['a question, then its lines', [lines, 'Вопрос:', `ответ${'\r\nстрока'.repeat(20)}`, 'конец:',
      'да']],
  ];
  for (const [what, texts] of cases) {
    await t.test(what, async () => {
      const direct = new Terminal(options);
      await written(direct, texts.join(''));
      const terminal = new Terminal(options);
      const screen = new TerminalScreen(terminal);
      for (const text of texts) {
        screen.write(text);
        await screen.caughtUp(0);
        await written(terminal, '');
      }
      assert.deepEqual(held(terminal), held(direct));
    });
  }
});

// One text in which rows are cut: the part kept before the rows cut, the CR, the part after them,
// all from the one text (the plain text begins after an escape sequence in it, or in a text
// before it).
test('rows cut within one text: the screen as the terminal\'s own', async (t) => {
  const options = { cols: 20, rows: 5, scrollback: 30, allowProposedApi: true };
  const lines = (count, from = 0) => Array.from({ length: count }, (_, at) =>
    `строка ${from + at}\r\n`).join('');
  const cases = [
    ['after an escape sequence', [`\x1b[2A\x1b[5Gx${lines(100)}`]],
    ['after an escape sequence, a question after the lines', [`\x1b[J${lines(150)}Вопрос:`]],
    ['begun in the text before', ['\x1b[Jначало', `${lines(120)}конец`]],
    ['lines, then a reset in the queue', [lines(50), { reset: true }, `\x1b[1B${lines(90)}`]],
    ['a new width and a reset waiting behind lines', [lines(600), { columns: 15 }, { reset: true },
      lines(90)]],
  ];
  for (const [what, texts] of cases) {
    await t.test(what, async () => {
      const direct = new Terminal(options);
      const terminal = new Terminal(options);
      const screen = new TerminalScreen(terminal);
      // All the texts given to the screen at once, each to the terminal once it took the last.
      for (const text of texts) {
        if (text.reset) screen.reset();
        else if (text.columns) screen.resize(text.columns);
        else screen.write(text);
      }
      for (const text of texts) {
        await written(direct, '');
        if (text.reset) direct.reset();
        else if (text.columns) direct.resize(text.columns, direct.rows);
        else await written(direct, text);
      }
      await screen.caughtUp(0);
      await written(terminal, '');
      assert.deepEqual(held(terminal), held(direct));
      assert.equal(screen.behind, 0, 'every character written taken or left out, once');
    });
  }
});

test('the cursor\'s shape: a block while typing overwrites, a line under the cell while it inserts',
  () => {
    const terminal = laterTerminal();
    const screen = new TerminalScreen(terminal);
    screen.cursor(true);
    expect('overwrite', terminal.options.cursorStyle, 'block');
    screen.cursor(false);
    expect('insert', terminal.options.cursorStyle, 'underline');
  });
