#!/usr/bin/env node
// SPDX-License-Identifier: MIT
// web/cursor.js by table: whether the terminal's cursor blinks, in each state of a run, for a user
// who wants reduced motion and one who does not.
//
//   node --test tests/web/cursor-test.js
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { cursorBlinks } = require('../../web/cursor.js');
const { runStates } = require('../../web/run-states.js');

// Every state of a run (run-states.js), and whether the cursor blinks in it as a console's.
const blinks = {
  loading: true, running: true, waiting: true, 'waiting-enter': true,
  exited: false, failed: false, stopped: false,
};

test('the cursor blinks while the run takes keys, never with reduced motion', () => {
  assert.deepStrictEqual(Object.keys(blinks).sort(), Object.keys(runStates).sort());
  for (const [state, blinking] of Object.entries(blinks)) {
    assert.strictEqual(cursorBlinks({ state, reducedMotion: false }), blinking, state);
    assert.strictEqual(cursorBlinks({ state, reducedMotion: true }), false,
      `${state}, with reduced motion`);
  }
});
