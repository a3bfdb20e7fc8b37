#!/usr/bin/env node
// SPDX-License-Identifier: MIT
// web/screen-writer.js's ScreenWriter between a scheduler whose tasks run when the test says and a
// screen that records what it is given: what is put within one task reaches the screen a task
// later in one write, in order, the program's CP 866 bytes decoded (every byte, and more of them
// than the writer first has room for); a new width comes after what was put before it; a stopped
// writer writes nothing more.
//
//   node --test tests/web/screen-writer-test.js
'use strict';
const assert = require('node:assert/strict');
const test = require('node:test');
const { ScreenWriter } = require('../../web/screen-writer.js');
const { cp866Characters } = require('../../web/cp866.js');

function writer() {
  const calls = [];
  const tasks = [];
  const screen = {
    write: (text) => calls.push(['write', text]),
    resize: (columns) => calls.push(['resize', columns]),
  };
  const scheduler = { later: (task) => tasks.push(task) };
  const runTasks = () => { while (tasks.length > 0) tasks.shift()(); };
  return { writer: new ScreenWriter(screen, scheduler), calls, tasks, runTasks };
}

const bytes = (...values) => Uint8Array.from(values);

test('what is put within a task: one write a task later, in order', async (t) => {
  // [what, the pieces put (strings the echo's, arrays the program's bytes), the text written]
  const long = 'э'.repeat(64);
  const cases = [
    ['bytes alone', [bytes(0x8f, 0xe0, 0xa8, 0xa2, 0xa5, 0xe2)], 'Привет'],
    ['the echo between bytes', [bytes(0x31, 0x3a), '5\r\n', bytes(0x32, 0x3a)], '1:5\r\n2:'],
    ['a text of 64 and of 65', [bytes(0x41), long, bytes(0x42), `${long}!`, bytes(0x43)],
      `A${long}B${long}!C`],
    ['a long text first', ['x'.repeat(100), bytes(0x44)], `${'x'.repeat(100)}D`],
    ['empty pieces', ['', bytes(), bytes(0x45), ''], 'E'],
  ];
  for (const [what, pieces, text] of cases) {
    await t.test(what, () => {
      const { writer: screenWriter, calls, tasks, runTasks } = writer();
      for (const piece of pieces) screenWriter.put(piece);
      assert.deepEqual(calls, [], 'nothing written within the task');
      assert.equal(tasks.length, 1, 'one task for all of it');
      runTasks();
      assert.deepEqual(calls, [['write', text]]);
    });
  }
});

test('every byte decoded as CP 866, more than the writer first has room for', () => {
  const { writer: screenWriter, calls, runTasks } = writer();
  const all = Uint8Array.from({ length: 256 }, (_, byte) => byte);
  const many = Uint8Array.from({ length: 140000 }, (_, at) => (at * 7) % 256);
  screenWriter.put(all);
  screenWriter.put('|');
  screenWriter.put(many);
  screenWriter.put('|');
  screenWriter.put(many);
  runTasks();
  const decoded = (array) => Array.from(array, (byte) => cp866Characters[byte]).join('');
  assert.equal(calls.length, 1);
  assert.equal(calls[0][1], `${cp866Characters}|${decoded(many)}|${decoded(many)}`);
  // And again after the task: the room grown keeps nothing of before.
  screenWriter.put(bytes(0xff, 0x41));
  runTasks();
  assert.deepEqual(calls[1], ['write', '\u00a0A']);
});

test('a short text where the room first made is nearly full', () => {
  const { writer: screenWriter, calls, runTasks } = writer();
  const nearlyFull = Uint8Array.from({ length: 65530 }, (_, at) => 0x30 + (at % 10));
  screenWriter.put(nearlyFull);
  screenWriter.put('an echo of 20 chars!');
  screenWriter.put(bytes(0x5a));
  runTasks();
  assert.deepEqual(calls, [['write', `${Buffer.from(nearlyFull).toString('latin1')}an echo of 20 chars!Z`]]);
});

test('nothing put: no task, no write', () => {
  const { writer: screenWriter, calls, tasks, runTasks } = writer();
  screenWriter.put('');
  screenWriter.put(bytes());
  assert.equal(tasks.length, 0);
  screenWriter.put('a');
  runTasks();
  screenWriter.resize(40);
  runTasks();
  assert.deepEqual(calls, [['write', 'a'], ['resize', 40]], 'a new width with nothing before it');
});

test('a new width: after what was put before it, before what comes after', () => {
  const { writer: screenWriter, calls, tasks, runTasks } = writer();
  screenWriter.put(bytes(0x31));
  screenWriter.put('echo');
  screenWriter.resize(40);
  screenWriter.put(bytes(0x32));
  runTasks();
  assert.deepEqual(calls, [['write', '1echo'], ['resize', 40], ['write', '2']]);
  assert.equal(tasks.length, 0);
});

test('stopped: nothing more written, what waited dropped; a new width still taken', () => {
  const { writer: screenWriter, calls, runTasks } = writer();
  screenWriter.put(bytes(0x31));
  screenWriter.put('x'.repeat(80));
  screenWriter.stop();
  screenWriter.put(bytes(0x32));
  screenWriter.put('echo');
  screenWriter.resize(30);
  runTasks();
  assert.deepEqual(calls, [['resize', 30]]);
});
