#!/usr/bin/env node
// SPDX-License-Identifier: MIT
// web/address.js, the page's first script, with the address and the history it would have: an
// address no longer than the page's own links stays; a longer one has its input put into the
// history entry's state and the program alone left in the address; a browser that refuses the
// state leaves the address as it was, and the page goes on.
//
//   node tests/web/address-test.js
'use strict';
const assert = require('node:assert/strict');
const path = require('path');
const test = require('node:test');
const { pathToFileURL } = require('url');

const script = pathToFileURL(path.join(__dirname, '..', '..', 'web', 'address.js')).href;
let imports = 0;

/**
 * Runs the module at an address, a new instance of it each time; what the history was told, or
 * the error it threw.
 */
async function run(search, { refuses = false } = {}) {
  const calls = [];
  globalThis.location = { search, pathname: '/page/index.html', href: `file:///page/index.html${search}` };
  globalThis.history = {
    replaceState(state, title, url) {
      if (refuses) throw new Error('The object can not be cloned.');
      calls.push({ input: state?.input, url });
    },
  };
  imports += 1;
  try {
    await import(`${script}?${imports}`);
  } catch (error) {
    return `threw ${error.message}`;
  }
  return calls;
}

const long = `1\n${'7'.repeat(70000)}\n`;
// The most digits a link of the page holds: index.html and the query make 65,536 characters.
const most = 65536 - 'index.html?program=palinum&input='.length;
const cases = [
  ['no query', '', []],
  ['a link of the page', `?program=palinum&input=${encodeURIComponent('1\n5\n')}`, []],
  ['the longest link', `?program=palinum&input=${'7'.repeat(most)}`, []],
  ['one character longer', `?program=palinum&input=${'7'.repeat(most + 1)}`,
    [{ input: '7'.repeat(most + 1), url: '?program=palinum' }]],
  ['a long link', `?program=palinum&input=${encodeURIComponent(long)}`,
    [{ input: long, url: '?program=palinum' }]],
  ['a program whose name needs escaping', `?program=a%26b&input=${'7'.repeat(70000)}`,
    [{ input: '7'.repeat(70000), url: '?program=a%26b' }]],
  ['no program', `?input=${'7'.repeat(70000)}`,
    [{ input: '7'.repeat(70000), url: '/page/index.html' }]],
  ['no input', `?program=palinum&x=${'7'.repeat(70000)}`, [{ input: '', url: '?program=palinum' }]],
];
test('an address longer than the longest link is put aside, a shorter one stays', async (t) => {
  for (const [name, search, expected] of cases) {
    await t.test(name, async () => assert.deepEqual(await run(search), expected));
  }
});

test('a browser that refuses the state leaves the address, and the page goes on', async () => {
  assert.deepEqual(await run(`?program=palinum&input=${'7'.repeat(70000)}`, { refuses: true }), []);
});
