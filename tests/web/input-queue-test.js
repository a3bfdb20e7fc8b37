#!/usr/bin/env node
// SPDX-License-Identifier: MIT
// web/input-queue.js's InputQueue: lines handed are read back whole, each with its CR LF, also
// where a line ends just before, at or just after the end of the room first made for them, and
// in reads smaller than a line; the input given so far (the link's) and its length agree, before
// and after the input's end, with a line on screen not handed yet.
//
//   node --test tests/web/input-queue-test.js
'use strict';
const assert = require('node:assert/strict');
const test = require('node:test');
const { InputQueue } = require('../../web/input-queue.js');

const line = (length, from) => Uint8Array.from({ length }, (_, at) => 0x41 + ((from + at) % 26));
const text = (bytes) => Buffer.from(bytes).toString('latin1');

test('lines read back whole, where they end about the end of the first room', async (t) => {
  // The first line's length: with its CR LF, the second line ends this far from 4096 bytes.
  for (const offset of [-3, -2, -1, 0, 1, 2, 3]) {
    await t.test(`the second line's end ${offset} from 4096`, () => {
      const queue = new InputQueue();
      const first = line(4000, 0);
      const second = line(4096 - 4002 - 2 + offset, 5);
      queue.hand(first);
      queue.hand(second);
      queue.hand(line(3, 9));
      assert.equal(text(queue.take(8192)), `${text(first)}\r\n`);
      assert.equal(text(queue.take(8192)), `${text(second)}\r\n`);
      assert.equal(text(queue.take(8192)), `${text(line(3, 9))}\r\n`);
      assert.equal(queue.take(8192), null, 'nothing left: a read waits');
    });
  }
});

test('lines handed while others are half read, in small reads', () => {
  const queue = new InputQueue();
  const lines = Array.from({ length: 60 }, (_, at) => line(37 + at * 11, at));
  let read = '';
  let handed = 0;
  for (let round = 0; round < 400 && (handed < lines.length || read.length < 1); round += 1) {
    if (handed < lines.length && round % 2 === 0) queue.hand(lines[handed++]);
    const part = queue.take(100);
    if (part) read += text(part);
  }
  for (let part = queue.take(100); part; part = queue.take(100)) read += text(part);
  assert.equal(read, lines.map((each) => `${text(each)}\r\n`).join(''));
});

test('the input so far, and its length, as the link gives them', () => {
  const queue = new InputQueue();
  const decode = (bytes) => text(bytes);
  const agree = (what, unfinished, expected) => {
    assert.equal(queue.typed(decode, unfinished), expected, what);
    assert.equal(queue.typedLength(unfinished.length), expected.length, `${what}: its length`);
  };
  agree('nothing', '', '');
  agree('a line on screen', '12', '12');
  queue.hand(line(3, 0));
  queue.take(10);
  queue.hand(line(2, 3));
  agree('two lines', '', 'ABC\nDE\n');
  assert.equal(queue.typed(decode), 'ABC\nDE\n', 'no line on screen');
  queue.end();
  agree('ended', '', 'ABC\nDE\n\x1a');
  assert.equal(queue.take(10).length, 4, 'the lines handed are read before the end');
  assert.equal(queue.take(10).length, 0, 'then nothing');
  assert.equal(queue.empty(), false, 'ended: a read never waits');
});
