#!/usr/bin/env node
// SPDX-License-Identifier: MIT
// The page's scripts share one global scope: a top-level const, let or class declared by two of
// them, or by one of them beside another's var or function, stops the second before its first
// statement, and the page is dead while every module of web/ passes its own tests. Every script of
// the built index.html (the head's, each program's, which the page runs when a run needs it, and
// the bundle of our modules) is declared here in one global scope, in the page's order, each cut
// short before its first statement: the browser's check of its names is all that runs. And the
// bundle keeps our modules' names to itself: it declares no global of its own.
//
//   node tests/web/page-globals-test.js <web build dir>
'use strict';
const assert = require('node:assert/strict');
const fs = require('fs');
const path = require('path');
const test = require('node:test');
const vm = require('vm');

const buildDir = process.argv[2];
if (!buildDir) {
  console.error('usage: page-globals-test.js <web build dir>');
  process.exit(2);
}

/** The scripts of a page, in its order: { tag, text } for each script element. */
function pageScripts(html) {
  return [...html.matchAll(/(<script\b[^>]*>)([^]*?)<\/script>/g)]
    .map(([, tag, text]) => ({ tag, text }));
}

/**
 * Declares each script's top-level names in one global scope, as the page runs them, without
 * running any: a script cut short by a throw before its first statement has had its names
 * declared. The error of the first script whose names clash, or null; and the globals declared.
 */
function declare(scripts) {
  const context = vm.createContext({});
  const before = new Set(vm.runInContext('Object.getOwnPropertyNames(globalThis)', context));
  for (const [index, { tag, text }] of scripts.entries()) {
    const cut = {};
    context.cut = cut;
    try {
      vm.runInContext(`throw cut;\n${text}`, context, { filename: `script ${index + 1}` });
    } catch (error) {
      if (error !== cut) return { error: `script ${index + 1}, ${tag}: ${error.message}`, globals: [] };
    }
  }
  const globals = [...vm.runInContext('Object.getOwnPropertyNames(globalThis)', context)]
    .filter((name) => !before.has(name) && name !== 'cut');
  return { error: null, globals };
}

const html = fs.readFileSync(path.join(buildDir, 'page', 'index.html'), 'utf8');
const scripts = pageScripts(html);

test('the checks find what they are for', async (t) => {
  const cases = [
    ['a const in two scripts', ['const space = 32;', 'const space = 0x20;'], /space/],
    ['a let beside a var', ['var tab = 9;', 'let tab = 9;'], /tab/],
    ['a class beside a function', ['function Echo() {}', 'class Echo {}'], /Echo/],
    ['a var in two scripts', ['var program = 1;', 'var program = 2;'], null],
    ['names of one module each', ['(() => { const space = 32; })();',
      '(() => { const space = 32; })();'], null],
  ];
  for (const [name, texts, clash] of cases) {
    await t.test(name, () => {
      const { error } = declare(texts.map((text) => ({ tag: '<script>', text })));
      if (clash) assert.match(String(error), clash);
      else assert.equal(error, null);
    });
  }
});

test('the page has its head script, a script of each program and the bundle', () => {
  const { programs } = require(path.resolve(buildDir, 'programs.js'));
  assert.deepEqual(scripts.map(({ tag }) => tag), ['<script>',
    ...programs.map((name) => `<script type="text/plain" id="program-${name}">`), '<script>']);
});

test("the page's scripts declare no name twice in its one global scope", () => {
  const { error, globals } = declare(scripts);
  assert.equal(error, null);
  // The programs' factories alone (and Emscripten's var Module in each) are globals: the head
  // script and the bundle keep theirs to themselves.
  const { programs } = require(path.resolve(buildDir, 'programs.js'));
  assert.deepEqual(globals.filter((name) => name !== 'Module').sort(),
    programs.map((name) => `${name}Program`).sort());
});
