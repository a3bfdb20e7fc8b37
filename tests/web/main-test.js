#!/usr/bin/env node
// SPDX-License-Identifier: MIT
// The page's one script, web/main.js, bundled as the build bundles it, with page.js a stand-in
// that records that it started: on a document whose status line and hidden controls it sets, in
// a browser that runs WebAssembly, one that runs none, and one whose site's policy forbids it
// (Chromium and Firefox refuse the module, WebKit its instance). The page starts, its controls
// shown, only where WebAssembly may run; elsewhere the status line says why, in Russian and
// English, and the controls stay hidden. It starts once the document is read, and its
// stylesheets, xterm.js's and the page's own, go after the document's own; a long address is put
// aside before it starts.
//
//   node --test tests/web/main-test.js
'use strict';
const assert = require('node:assert/strict');
const fs = require('fs');
const path = require('path');
const test = require('node:test');
const vm = require('vm');
const esbuild = require('esbuild');

const root = path.resolve(__dirname, '..', '..');

/** main.js bundled as the build does it, page.js in it a stand-in that tells the test it ran. */
const bundle = esbuild.build({
  entryPoints: [path.join(root, 'web/main.js')],
  bundle: true,
  format: 'iife',
  write: false,
  logLevel: 'silent',
  loader: { '.css': 'text' },
  plugins: [{
    name: 'page',
    setup(build) {
      build.onResolve({ filter: /^\.\/page\.js$/ }, () => ({ path: 'page', namespace: 'page' }));
      build.onLoad({ filter: /.*/, namespace: 'page' },
        () => ({ contents: 'globalThis.pageStarted();', loader: 'js' }));
    },
  }],
}).then((result) => result.outputFiles[0].text);

const xtermStyle = fs.readFileSync(require.resolve('@xterm/xterm/css/xterm.css'), 'utf8');
const pageStyle = fs.readFileSync(path.join(root, 'web/style.css'), 'utf8');

// The browsers' WebAssembly: a real one, none, and two a policy without 'wasm-unsafe-eval'
// restricts, each as its engine does.
const refused = () => { throw new Error('Refused to compile or instantiate WebAssembly'); };
const webAssemblies = {
  runs: WebAssembly,
  none: undefined,
  'module refused': { Module: refused, Instance: WebAssembly.Instance },
  'instance refused': { Module: WebAssembly.Module, Instance: refused },
};

const noWebAssembly = 'Страница не может работать: браузер не выполняет WebAssembly, а программы — ' +
  'WebAssembly. (The page cannot run: the browser runs no WebAssembly, which the programs are.)';
const forbidden = 'Страница не может работать: сайт запрещает ей WebAssembly своей политикой ' +
  "безопасности (Content-Security-Policy без 'wasm-unsafe-eval'), а программы — WebAssembly. " +
  "(The page cannot run: the site's Content Security Policy forbids WebAssembly, which the " +
  "programs are: it lacks 'wasm-unsafe-eval'.)";
const asBuilt = 'Страница не может работать: её скрипт, page.js, не запустился.';

/**
 * Runs main.js in a document at `readyState`, with the browser's `webAssembly` (a name of
 * webAssemblies) and the address
 * `search`. What it did: the status line, the controls' hidden flags, the stylesheets' texts, the
 * page's starts (each with the address it saw), the document's listeners.
 */
async function runMain({ readyState = 'interactive', webAssembly = 'runs', search = '' } = {}) {
  const element = (hidden) => ({ hidden, dataset: {}, textContent: '' });
  const elements = { status: element(false), choose: element(true), actions: element(true) };
  elements.status.textContent = asBuilt;
  const page = { starts: [], listeners: [], elements };
  const context = {
    document: {
      readyState,
      adoptedStyleSheets: [{ text: 'the document\'s own' }],
      getElementById: (id) => elements[id] ?? null,
      addEventListener: (type, listener) => page.listeners.push({ type, listener }),
    },
    CSSStyleSheet: class { replaceSync(text) { this.text = text; } },
    location: { search, pathname: '/index.html' },
    history: {
      replaceState(state, title, address) { context.location.search = address; },
    },
    URLSearchParams,
    WebAssembly: webAssemblies[webAssembly],
    pageStarted: () => page.starts.push(context.location.search),
  };
  // In a mutation run (node-tests.js), its mutant and its record of what ran are the test's own.
  if (process.env.__STRYKER_ACTIVE_MUTANT__ !== undefined || process.env.REACHED_DIR) {
    globalThis.__stryker__ ??= {};
    globalThis.__stryker__.activeMutant ??= process.env.__STRYKER_ACTIVE_MUTANT__;
  }
  if (globalThis.__stryker__) context.__stryker__ = globalThis.__stryker__;
  vm.createContext(context);
  vm.runInContext(await bundle, context, { filename: 'main.js' });
  page.settle = () => new Promise((resolve) => setImmediate(resolve));
  await page.settle();
  page.shown = () => ({
    status: elements.status.textContent,
    state: elements.status.dataset.state,
    controls: [elements.choose.hidden, elements.actions.hidden].map((hidden) => !hidden),
    starts: page.starts.length,
  });
  page.sheets = () => Array.from(context.document.adoptedStyleSheets, (sheet) => sheet.text);
  return page;
}

test('the page starts where WebAssembly runs; elsewhere the status line says why', async (t) => {
  // [the browser's WebAssembly, the status line and its state, the controls shown, page.js run]
  const cases = [
    ['runs', asBuilt, undefined, true],
    ['none', noWebAssembly, 'cannot-run', false],
    ['module refused', forbidden, 'cannot-run', false],
    ['instance refused', forbidden, 'cannot-run', false],
  ];
  for (const [name, status, state, starts] of cases) {
    await t.test(name, async () => {
      const page = await runMain({ webAssembly: name });
      assert.deepEqual(page.shown(),
        { status, state, controls: [starts, starts], starts: starts ? 1 : 0 });
      // The styles are given whether the page runs or not: the status line is styled too.
      assert.deepEqual(page.sheets(), ['the document\'s own', xtermStyle, pageStyle]);
    });
  }
});

test('the page starts once the document has been read, and once', async (t) => {
  await t.test('read already', async () => {
    const page = await runMain({ readyState: 'complete' });
    assert.equal(page.shown().starts, 1);
    assert.deepEqual(page.listeners, []);
  });
  await t.test('still being read', async () => {
    const page = await runMain({ readyState: 'loading' });
    assert.deepEqual(page.shown(), { status: asBuilt, state: undefined, controls: [false, false],
      starts: 0 });
    assert.deepEqual(page.listeners.map(({ type }) => type), ['DOMContentLoaded']);
    page.listeners[0].listener({});
    await page.settle();
    assert.deepEqual(page.shown().controls, [true, true]);
    assert.equal(page.shown().starts, 1);
  });
  await t.test('still being read, no WebAssembly', async () => {
    const page = await runMain({ readyState: 'loading', webAssembly: 'none' });
    assert.equal(page.shown().state, undefined);
    page.listeners[0].listener({});
    await page.settle();
    assert.deepEqual(page.shown(), { status: noWebAssembly, state: 'cannot-run',
      controls: [false, false], starts: 0 });
  });
});

test('a long address is put aside before the page starts', async () => {
  const page = await runMain({ search: `?program=palinum&input=${'7'.repeat(70000)}` });
  assert.deepEqual(page.starts, ['?program=palinum']);
});
