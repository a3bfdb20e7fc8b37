#!/usr/bin/env node
// SPDX-License-Identifier: MIT
// The line being edited (web/line-editor.js), key by key: the keys xterm.js sends, split into
// editing keys and characters, and each key's edit of the line, its cursor, its mode and its
// history, in tables.
//
//   node tests/web/line-editor-test.js
'use strict';
const assert = require('node:assert/strict');
const test = require('node:test');
const { splitKeys, LineEditor } = require('../../web/line-editor.js');
const { cp866Encode, cp866Decode } = require('../../web/cp866.js');

test('the keys of a piece of terminal input', async (t) => {
  const cases = [
    ['ab', [{ character: 'a' }, { character: 'b' }]],
    ['\u{1f600}Ж', [{ character: '\u{1f600}' }, { character: 'Ж' }]],
    ['\x1b[A\x1b[B\x1b[C\x1b[D\x1b[H\x1b[F', ['up', 'down', 'right', 'left', 'home', 'end']],
    ['\x1bOA\x1bOB\x1bOC\x1bOD\x1bOH\x1bOF', ['up', 'down', 'right', 'left', 'home', 'end']],
    ['\x1b[1~\x1b[2~\x1b[3~\x1b[4~\x1b[7~\x1b[8~', ['home', 'insert', 'delete', 'end', 'home',
      'end']],
    // Ctrl (5, and with Shift 6, Alt 7, Meta 13) moves by word; Shift or Alt alone does not.
    ['\x1b[1;5D\x1b[1;5C\x1b[1;6D\x1b[1;7C\x1b[1;13D',
      ['word-left', 'word-right', 'word-left', 'word-right', 'word-left']],
    ['\x1b[1;2D\x1b[1;3C\x1b[1;9D\x1b[1;5A\x1b[1;5H', ['left', 'right', 'left', 'up', 'home']],
    ['\x1b[5~\x1b[15~\x1b[Z\x1bOP\x1b[1;5~', ['other', 'other', 'other', 'other', 'home']],
    ['\r\x7f\b\x1a\x04\x03\x16', ['enter', 'backspace', 'backspace', 'ctrl-z', 'ctrl-d', 'ctrl-c',
      'ctrl-v']],
    ['\t\x01\n', [{ character: '\t' }, { character: '\x01' }, { character: '\n' }]],
    // ESC alone is Escape; with a character after it, that key with Alt.
    ['\x1b', ['escape']],
    ['\x1b5x', ['other', { character: 'x' }]],
    ['\x1b\u{1f600}y', ['other', { character: 'y' }]],
    ['a\x1b', [{ character: 'a' }, 'escape']],
    ['\x1b[', ['other']],
  ];
  for (const [data, keys] of cases) {
    await t.test(JSON.stringify(data), () => assert.deepEqual(splitKeys(data), keys));
  }
});

const encode = (character) => cp866Encode(character);

/** Types keys into an editor: the line, the cursor, the lines handed and the last key's edit. */
function edit(data, editor = new LineEditor()) {
  const handed = [];
  let last;
  for (const key of splitKeys(data)) {
    last = editor.key(key, encode);
    if (last?.handed) handed.push(cp866Decode(last.handed));
  }
  return { line: cp866Decode(editor.line), cursor: editor.cursor, handed, last, editor };
}

const left = '\x1b[D';
const right = '\x1b[C';
const home = '\x1b[H';
const end = '\x1b[F';
const up = '\x1b[A';
const down = '\x1b[B';
const del = '\x1b[3~';
const insert = '\x1b[2~';
const wordLeft = '\x1b[1;5D';
const wordRight = '\x1b[1;5C';

test('Ctrl+Left and Ctrl+Right stop at the words, parted by blanks and TABs', async (t) => {
  // [the line, keys, the cursor after them]
  const cases = [
    ['ab\tcd ef', wordLeft, 6], ['ab\tcd ef', wordLeft.repeat(2), 3],
    ['ab\tcd ef', wordLeft.repeat(3), 0], ['ab\tcd ef', wordLeft.repeat(4), 0],
    ['ab\tcd ef', home + wordRight, 3], ['ab\tcd ef', home + wordRight.repeat(2), 6],
    ['ab\tcd ef', home + wordRight.repeat(3), 8], ['ab\tcd ef', home + wordRight.repeat(4), 8],
    ['x \t \ty', wordLeft, 5], ['x \t \ty', wordLeft.repeat(2), 0],
    ['x \t \ty', home + wordRight, 5],
    ['ab\t\t', wordLeft, 0], ['\t\tab', home + wordRight, 2],
    ['one  two', left.repeat(2) + wordLeft, 5], ['one  two', left.repeat(3) + wordLeft, 0],
    ['one  two', home + right + wordRight, 5],
    ['one  two', home + right + right + right + wordLeft, 0],
    ['', wordLeft + wordRight, 0],
  ];
  for (const [line, keys, cursor] of cases) {
    await t.test(`${JSON.stringify(line)} ${JSON.stringify(keys)}`, () => {
      const editor = new LineEditor();
      edit(line, editor);
      assert.equal(edit(keys, editor).cursor, cursor);
    });
  }
});

test("each editing key's line, cursor and edit", async (t) => {
  // [keys, the line, the cursor, the last key's edit]
  const cases = [
    ['abc', 'abc', 3, { from: 2 }],
    [`abc${left}`, 'abc', 2, { moved: true }],
    [`abc${left}${left}X`, 'aXbc', 2, { from: 1 }],
    [`abc${home}`, 'abc', 0, { moved: true }],
    [`abc${home}${left}`, 'abc', 0, null],
    [`abc${right}`, 'abc', 3, null],
    [`abc${home}${end}`, 'abc', 3, { moved: true }],
    [`abc${end}`, 'abc', 3, null],
    [`abc${home}${home}`, 'abc', 0, null],
    [`abc${home}${right}${right}`, 'abc', 2, { moved: true }],
    ['abc\x7f', 'ab', 2, { from: 2 }],
    [`abc${left}\x7f`, 'ac', 1, { from: 1 }],
    [`abc${home}\x7f`, 'abc', 0, null],
    ['\x7f', '', 0, null],
    [`abc${home}${del}`, 'bc', 0, { from: 0 }],
    [`abc${left}${del}`, 'ab', 2, { from: 2 }],
    [`abc${del}`, 'abc', 3, null],
    ['abc\x1b', '', 0, { from: 0 }],
    [`abcd${home}${right}${insert}XY`, 'aXYd', 3, { from: 2 }],
    [`ab${home}${insert}WXYZ`, 'WXYZ', 4, { from: 3 }],
    [`ab${insert}`, 'ab', 2, { mode: true }],
    [`abcd${home}${insert}${insert}X`, 'Xabcd', 1, { from: 0 }],
    ['ab\x1a', 'ab\x1a', 3, { from: 2 }],
    ['ab\x04', 'ab\x04', 3, { from: 2 }],
    ['\x1a', '', 0, { ended: '^Z' }],
    ['\x04', '', 0, { ended: '^D' }],
    ['ab\x03\x16', 'ab', 2, null],
    ['ab\x1b[15~', 'ab', 2, null],
    ['Ж€\u{1f600}', 'Ж??', 3, { from: 2 }],
  ];
  for (const [keys, line, cursor, last] of cases) {
    await t.test(JSON.stringify(keys), () => {
      const result = edit(keys);
      assert.deepEqual([result.line, result.cursor], [line, cursor]);
      assert.deepEqual(result.last, last);
    });
  }
});

test('Enter hands the line whole, from any place of the cursor, and a new one begins', () => {
  const result = edit(`abc${home}\rxy${left}\r\rz`);
  assert.deepEqual(result.handed, ['abc', 'xy', '']);
  assert.deepEqual([result.line, result.cursor], ['z', 1]);
  // Typing goes on inserting after an Enter in overwrite mode (the mode stays).
  const overwrite = edit(`ab${insert}\r12${home}3`);
  assert.deepEqual([overwrite.line, overwrite.cursor], ['32', 1]);
});

test('Up and Down go through the lines handed, and back to the line being typed', async (t) => {
  // [keys, the line, the cursor]
  const cases = [
    [`1\r22\r${up}`, '22', 2],
    [`1\r22\r${up}${up}`, '1', 1],
    [`1\r22\r${up}${up}${up}`, '1', 1],
    [`1\r22\r${up}${down}`, '', 0],
    [`1\r22\r3${up}${up}${down}${down}`, '3', 1],
    [`1\r22\r3${up}${down}${down}`, '3', 1],
    [`1\r${down}`, '', 0],
    [up, '', 0],
    // An old line edited and handed is a new line of its own; the old one stays as it was.
    [`ab\r${up}${home}X\r${up}${up}`, 'ab', 2],
    [`ab\r${up}${home}X\r${up}`, 'Xab', 3],
    // Back to the newest again after an Enter.
    [`1\r2\r${up}${up}\r${up}`, '1', 1],
    [`1\r2\r${up}${up}\r${up}${up}`, '2', 1],
  ];
  for (const [keys, line, cursor] of cases) {
    await t.test(JSON.stringify(keys), () => {
      const result = edit(keys);
      assert.deepEqual([result.line, result.cursor], [line, cursor]);
    });
  }
  await t.test('long lines, many of them, each given back as handed', () => {
    const lines = Array.from({ length: 300 }, (_, at) => String(at).repeat(at % 7 + 1) +
      'x'.repeat(at));
    const editor = new LineEditor();
    const result = edit(`${lines.join('\r')}\r`, editor);
    assert.deepEqual(result.handed, lines);
    for (const [back, line] of [[1, lines[299]], [150, lines[150]], [300, lines[0]]]) {
      const again = new LineEditor();
      edit(`${lines.join('\r')}\r${up.repeat(back)}`, again);
      assert.equal(cp866Decode(again.line), line);
    }
    for (let at = 0; at < 300; at += 1) assert.equal(cp866Decode(editor.historyLine(at)), lines[at]);
  });
});

test('a long line grows its room and keeps every byte', () => {
  const text = Array.from({ length: 5000 }, (_, at) => String.fromCharCode(0x41 + at % 26)).join('');
  const result = edit(`${text}${home}${right.repeat(10)}-${end}+`);
  assert.equal(result.line, `${text.slice(0, 10)}-${text.slice(10)}+`);
  assert.equal(result.cursor, text.length + 2);
  const editor = new LineEditor();
  const count = editor.insert(cp866Encode('abcdef'), 3);
  assert.deepEqual(count, { from: 0 });
  assert.equal(cp866Decode(editor.line), 'abc');
  assert.equal(editor.insert(cp866Encode('xyz'), 0), null);
});
