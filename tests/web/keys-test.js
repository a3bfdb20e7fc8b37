#!/usr/bin/env node
// SPDX-License-Identifier: MIT
// web/keys.js by table: which keys pressed in the terminal copy, paste, leave it or are the
// terminal's, on a US, a Russian (ЙЦУКЕН) and a Dvorak layout, with and without a selection; where
// a paste's text is read, in each engine, for a middle click and another paste; and the engine of
// each browser's user agent string.
//
//   node --test tests/web/keys-test.js
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { engineOf, keyAction, pasteSource, shortcutLetter } = require('../../web/keys.js');

/** A keydown of the key at its place with the modifiers named: 'ctrl+shift'. */
function key(value, code, modifiers = '') {
  const held = modifiers.split('+');
  return {
    type: 'keydown', key: value, code, ctrlKey: held.includes('ctrl'),
    shiftKey: held.includes('shift'), altKey: held.includes('alt'), metaKey: held.includes('meta'),
  };
}

// [what, event, with a selection, without one].
const cases = [
  ['Ctrl+C', key('c', 'KeyC', 'ctrl'), 'browser-copy', 'nothing'],
  ['Ctrl+C, Russian layout', key('с', 'KeyC', 'ctrl'), 'browser-copy', 'nothing'],
  ['Ctrl+C, Dvorak (the C of its layout)', key('c', 'KeyI', 'ctrl'), 'browser-copy', 'nothing'],
  ['Ctrl+J, Dvorak (where US has C)', key('j', 'KeyC', 'ctrl'), 'terminal', 'terminal'],
  ['Ctrl+V', key('v', 'KeyV', 'ctrl'), 'browser-paste', 'browser-paste'],
  ['Ctrl+V, Russian layout', key('м', 'KeyV', 'ctrl'), 'browser-paste', 'browser-paste'],
  ['Ctrl+Shift+C', key('C', 'KeyC', 'ctrl+shift'), 'copy', 'nothing'],
  ['Ctrl+Shift+C, Russian layout', key('С', 'KeyC', 'ctrl+shift'), 'copy', 'nothing'],
  ['Ctrl+Shift+V', key('V', 'KeyV', 'ctrl+shift'), 'browser-paste', 'browser-paste'],
  ['Ctrl+Shift+V, Russian layout', key('М', 'KeyV', 'ctrl+shift'), 'browser-paste',
    'browser-paste'],
  ['Ctrl+Insert', key('Insert', 'Insert', 'ctrl'), 'browser-copy', 'nothing'],
  ['Shift+Insert', key('Insert', 'Insert', 'shift'), 'browser-paste', 'browser-paste'],
  ['Insert', key('Insert', 'Insert'), 'terminal', 'terminal'],
  ['Ctrl+Shift+Insert', key('Insert', 'Insert', 'ctrl+shift'), 'terminal', 'terminal'],
  ['Tab', key('Tab', 'Tab'), 'leave', 'leave'],
  ['Shift+Tab', key('Tab', 'Tab', 'shift'), 'leave', 'leave'],
  // The terminal's own keys: control bytes, letters typed, Alt with a key.
  ['Ctrl+Z, Russian layout (Я)', key('я', 'KeyZ', 'ctrl'), 'terminal', 'terminal'],
  ['Ctrl+D', key('d', 'KeyD', 'ctrl'), 'terminal', 'terminal'],
  ['Ctrl+I', key('i', 'KeyI', 'ctrl'), 'terminal', 'terminal'],
  ['c', key('c', 'KeyC'), 'terminal', 'terminal'],
  ['с, Russian layout', key('с', 'KeyC'), 'terminal', 'terminal'],
  ['Shift+C', key('C', 'KeyC', 'shift'), 'terminal', 'terminal'],
  ['V, Russian layout (М)', key('М', 'KeyV', 'shift'), 'terminal', 'terminal'],
  ['Alt+C', key('c', 'KeyC', 'alt'), 'terminal', 'terminal'],
  ['Ctrl+Alt+C (AltGr)', key('c', 'KeyC', 'ctrl+alt'), 'terminal', 'terminal'],
  ['Ctrl+Alt+V (AltGr)', key('v', 'KeyV', 'ctrl+alt'), 'terminal', 'terminal'],
  ['Meta+C', key('c', 'KeyC', 'meta'), 'terminal', 'terminal'],
  ['Meta+Insert', key('Insert', 'Insert', 'shift+meta'), 'terminal', 'terminal'],
  ['Ctrl+Left', key('ArrowLeft', 'ArrowLeft', 'ctrl'), 'terminal', 'terminal'],
  ['Ctrl+3 (ESC)', key('3', 'Digit3', 'ctrl'), 'terminal', 'terminal'],
  ['a key with no code (an on-screen keyboard)', { type: 'keydown', key: 'Unidentified',
    code: '', ctrlKey: true, shiftKey: false, altKey: false, metaKey: false }, 'terminal',
  'terminal'],
];

test('what each key does, with a selection and without', () => {
  for (const [what, event, selected, unselected] of cases) {
    for (const [selection, expected] of [[true, selected], [false, unselected]]) {
      for (const type of ['keydown', 'keypress', 'keyup']) {
        assert.strictEqual(keyAction({ ...event, type }, { selection }), expected,
          `${what} (${type}), ${selection ? 'with' : 'without'} a selection`);
      }
    }
  }
});

test('the letter of a shortcut: the layout\'s when Latin, else the key\'s place', () => {
  for (const [event, letter] of [
    [{ key: 'c', code: 'KeyC' }, 'c'], [{ key: 'C', code: 'KeyC' }, 'c'],
    [{ key: 'с', code: 'KeyC' }, 'c'], [{ key: 'С', code: 'KeyC' }, 'c'],
    [{ key: 'q', code: 'KeyA' }, 'q'], [{ key: 'ф', code: 'KeyA' }, 'a'],
    [{ key: 'ü', code: 'BracketLeft' }, ''], [{ key: '3', code: 'Digit3' }, ''],
    [{ key: 'Insert', code: 'Insert' }, ''], [{ key: 'с', code: '' }, ''],
    [{ key: 'с' }, ''], [{ key: 'Unidentified', code: 'Unidentified' }, ''],
  ]) {
    assert.strictEqual(shortcutLetter(event), letter, JSON.stringify(event));
  }
});

test('the engine of a user agent string', () => {
  for (const [userAgent, engine] of [
    ['Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) ' +
      'Chrome/156.0.0.0 Safari/537.36', 'chromium'],
    ['Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) ' +
      'HeadlessChrome/156.0.0.0 Safari/537.36', 'chromium'],
    ['Mozilla/5.0 (X11; Linux x86_64; rv:153.0) Gecko/20100101 Firefox/153.0', 'firefox'],
    ['Mozilla/5.0 (X11; Ubuntu; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko) ' +
      'Version/18.0 Safari/605.1.15', 'webkit'],
    ['Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 (KHTML, like Gecko) ' +
      'Version/17.4 Safari/605.1.15', 'webkit'],
    ['Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko) ' +
      'Version/18.0 Safari/605.1.15 Epiphany/605.1.15', 'webkit'],
  ]) {
    assert.strictEqual(engineOf(userAgent), engine, userAgent);
  }
});

test('where a paste\'s text is read: the insertion of a middle click in WebKit', () => {
  for (const [engine, middleButton, source] of [
    ['chromium', false, 'paste-event'], ['chromium', true, 'paste-event'],
    ['firefox', false, 'paste-event'], ['firefox', true, 'paste-event'],
    ['webkit', false, 'paste-event'], ['webkit', true, 'insertion'],
  ]) {
    assert.strictEqual(pasteSource({ engine, middleButton }), source,
      `${engine}, ${middleButton ? 'a middle click' : 'another paste'}`);
  }
});
