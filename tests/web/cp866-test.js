#!/usr/bin/env node
// SPDX-License-Identifier: MIT
// CP 866 both ways (web/cp866.js), the programs' character set on the page: every byte to its
// character and back, the characters it lacks as one '?' each (a character outside the 16-bit
// plane too), a part of a text encoded alone, long texts decoded whole.
//
//   node tests/web/cp866-test.js
'use strict';
const assert = require('node:assert/strict');
const test = require('node:test');
const { cp866Characters, cp866Encode, cp866EncodeInto, cp866Decode } = require('../../web/cp866.js');

// The upper half, as the code page's table has it, a row of 16 bytes a line.
const upperHalf = [
  'АБВГДЕЖЗИЙКЛМНОП', 'РСТУФХЦЧШЩЪЫЬЭЮЯ', 'абвгдежзийклмноп', '░▒▓│┤╡╢╖╕╣║╗╝╜╛┐',
  '└┴┬├─┼╞╟╚╔╩╦╠═╬╧', '╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀', 'рстуфхцчшщъыьэюя', 'ЁёЄєЇїЎў°∙·√№¤■\u00a0',
].join('');

test('every byte is a character of its own, and back', () => {
  const lowerHalf = String.fromCharCode(...Array.from({ length: 128 }, (_, byte) => byte));
  assert.equal(cp866Characters, lowerHalf + upperHalf);
  const every = Uint8Array.from({ length: 256 }, (_, byte) => byte);
  assert.equal(cp866Decode(every), cp866Characters);
  assert.deepEqual(cp866Encode(cp866Characters), every);
  for (const [character, byte] of [['\u00a0', 0xff], ['Ё', 0xf0], ['ё', 0xf1], ['А', 0x80],
    ['я', 0xef], ['░', 0xb0], ['\x7f', 0x7f], ['\x00', 0x00], ['?', 0x3f]]) {
    assert.deepEqual([...cp866Encode(character)], [byte], character);
  }
});

test("a character that CP 866 lacks is one '?', one outside the 16-bit plane too", async (t) => {
  const cases = [
    ['€', '?'], ['aé b', 'a? b'], ['\u{10000}', '?'], ['\u{1f600}x', '?x'], ['x\u{10ffff}', 'x?'],
    // A first half takes the unit after it into its '?'; a second half alone is a '?' of its own.
    ['\ud800', '?'], ['\ud800a', '?'], ['\udbffa', '?'], ['\udc00a', '?a'], ['\udfffa', '?a'],
    ['a\udc00\ud800', 'a??'],
    // The code units above the halves are characters of their own.
    ['\ue000a', '?a'], ['\ufffdЖ', '?Ж'], ['\uffff\u00a0', '?\u00a0'],
  ];
  for (const [text, encoded] of cases) {
    await t.test(JSON.stringify(text), () => {
      assert.equal(cp866Decode(cp866Encode(text)), encoded);
    });
  }
});

test('a part of a text, into an array of its own or into one kept', async (t) => {
  const text = 'ab\u{1f600}Жё€z';
  // [from, to, the characters of the part]
  const cases = [[0, text.length, 'ab?Жё?z'], [1, 4, 'b?'], [2, 3, '?'], [3, 5, '?Ж'],
    [4, 7, 'Жё?'], [5, 5, ''], [7, 8, 'z']];
  for (const [from, to, part] of cases) {
    await t.test(`[${from}, ${to})`, () => {
      const bytes = cp866Encode(text, from, to);
      assert.equal(cp866Decode(bytes), part);
      assert.equal(bytes.length, part.length);
      const into = new Uint8Array(16).fill(0xaa);
      assert.equal(cp866EncodeInto(text, from, to, into), part.length);
      assert.equal(cp866Decode(into.subarray(0, part.length)), part);
      assert.ok(into.subarray(part.length).every((byte) => byte === 0xaa));
    });
  }
});

test('long texts decode whole, of arrays and of Uint8Arrays', () => {
  for (const length of [0, 1, 4095, 4096, 4097, 100000]) {
    const bytes = Uint8Array.from({ length }, (_, at) => (at * 31 + (at >> 12)) & 0xff);
    const text = cp866Decode(bytes);
    assert.equal(text.length, length);
    assert.equal(text, Array.from(bytes, (byte) => cp866Characters[byte]).join(''));
    assert.equal(cp866Decode([...bytes]), text);
    assert.deepEqual(cp866Encode(text), bytes);
  }
});
