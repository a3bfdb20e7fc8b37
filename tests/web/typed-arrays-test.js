#!/usr/bin/env node
// SPDX-License-Identifier: MIT
// web/typed-arrays.js's roomFor by table: an array that has room is the same array; one that has
// not is a new one of its kind, at least twice as long and as long as asked, with the elements
// kept that were asked to be, and the old array as it was.
//
//   node --test tests/web/typed-arrays-test.js
'use strict';
const assert = require('node:assert/strict');
const test = require('node:test');
const { roomFor } = require('../../web/typed-arrays.js');

test('room for a length: the same array, or one at least twice as long', async (t) => {
  // [what, the array's kind and elements, the length asked, the elements kept (undefined: all),
  //  the new length (0: the same array), the elements it begins with]
  const cases = [
    ['room enough', Uint8Array, [1, 2, 3, 4], 3, undefined, 0, [1, 2, 3, 4]],
    ['exactly full', Uint16Array, [1, 2, 3, 4], 4, undefined, 0, [1, 2, 3, 4]],
    ['one more', Uint16Array, [1, 2, 3, 4], 5, undefined, 8, [1, 2, 3, 4, 0]],
    ['more than twice', Int32Array, [7, 8], 9, undefined, 9, [7, 8, 0]],
    ['the first two kept', Uint8Array, [5, 6, 7, 8], 6, 2, 8, [5, 6, 0, 0]],
  ];
  for (const [what, Kind, elements, length, kept, grownLength, begins] of cases) {
    await t.test(what, () => {
      const array = Kind.from(elements);
      const room = roomFor(array, length, kept);
      assert.ok(room instanceof Kind, 'of its kind');
      if (grownLength === 0) {
        assert.equal(room, array);
      } else {
        assert.notEqual(room, array);
        assert.equal(room.length, grownLength);
        assert.deepEqual([...array], elements, 'the old array as it was');
      }
      assert.deepEqual([...room.subarray(0, begins.length)], begins);
    });
  }
});
