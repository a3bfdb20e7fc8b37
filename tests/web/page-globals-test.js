#!/usr/bin/env node
// SPDX-License-Identifier: MIT
// The page's scripts share one global scope: a top-level const, let or class declared twice in it
// (by two scripts, or by one beside another's var or function) stops the script before its first
// statement, and the page is dead while every module of web/ passes its own tests. The built
// page's script (the programs' scripts and the bundle of our modules, one after another, see
// cmake/page-script.cmake) is declared here part by part in one global scope, each part cut short
// before its first statement: the browser's check of its names is all that runs. The bundle keeps
// our modules' names to itself: the page's globals are the programs' factories alone.
//
// And index.html holds nothing that a Content Security Policy of default-src 'self'; script-src
// 'self' 'wasm-unsafe-eval' refuses: no script but its one file, no style element or attribute, no
// handler of an event in an attribute, no javascript: address.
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
const pageScript = fs.readFileSync(path.join(buildDir, 'page', 'page.js'), 'utf8');
const { programs } = require(path.resolve(buildDir, 'programs.js'));
// The parts of page.js, each after its line (see cmake/page-script.cmake).
const parts = pageScript.split(/^(\/\/ The (?:program \S+: \S+\.js|page's modules))$/m).slice(1);
const scripts = [];
for (let at = 0; at < parts.length; at += 2) scripts.push({ tag: parts[at], text: parts[at + 1] });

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

test("the page's script holds each program's script, then the bundle", () => {
  assert.deepEqual(scripts.map(({ tag }) => tag),
    [...programs.map((name) => `// The program ${name}: ${name}.js`), "// The page's modules"]);
});

test("the page's script declares no name twice in its one global scope", () => {
  const { error, globals } = declare(scripts);
  assert.equal(error, null);
  assert.deepEqual(globals.sort(), programs.map((name) => `${name}Program`).sort());
});

test('index.html holds nothing that the policy refuses', () => {
  const cases = [
    ['a script of its own', /<script(?![^>]*\bsrc=)[^>]*>/i],
    ['a script but page.js', /<script\b(?![^>]*\bsrc="page\.js")[^>]*>/i],
    ['a style element', /<style\b/i],
    ['a style attribute', /<[^>]*\sstyle=/i],
    ["an event's handler", /<[^>]*\son[a-z]+=/i],
    ['a javascript: address', /javascript:/i],
  ];
  for (const [what, pattern] of cases) assert.doesNotMatch(html, pattern, what);
  assert.match(html, /<script src="page\.js"><\/script>/);
});
