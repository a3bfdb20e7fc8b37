#!/usr/bin/env node
// SPDX-License-Identifier: MIT
// The page's stylesheets as constructed ones (web/adopted-styles.js), on a small document that
// tells its observers of the changes they asked for: the page's own given to the document after
// its own, and every <style> element that xterm.js puts into its screen followed, as it comes and
// as its text changes, in order; elements of other kinds left alone.
//
//   node tests/web/adopted-styles-test.js
'use strict';
const assert = require('node:assert/strict');
const test = require('node:test');

/** A document of nodes, whose changes go to the observers that asked for their kind. */
function documentModel() {
  const observers = [];
  class Sheet {
    constructor() { this.text = ''; }
    replaceSync(text) { this.text = text; }
  }
  class Node {
    constructor(tag, text = '') {
      this.tagName = tag;
      this.children = [];
      this.parent = null;
      this.text = text;
      this.ownerDocument = document;
    }

    get textContent() { return this.text; }
    querySelectorAll(selector) {
      assert.equal(selector, ':scope > style');
      return this.children.filter((child) => child.tagName === 'style');
    }

    append(child) {
      child.parent = this;
      this.children.push(child);
      changed('childList', this);
    }

    // As the browser does it: textContent replaces the children (childList); a text node's data
    // changed in place is characterData, of a node below the element.
    setText(text, kind = 'childList') {
      this.text = text;
      changed(kind, this, kind === 'characterData');
    }
  }
  const document = { adoptedStyleSheets: [] };
  function changed(kind, target, below = false) {
    for (const { node, options, callback } of observers) {
      const reaches = node === target ? !below || options.subtree :
        options.subtree && isAncestor(node, target);
      if (reaches && options[kind]) callback([{ type: kind, target }]);
    }
  }
  const isAncestor = (node, target) => {
    for (let up = target.parent; up; up = up.parent) if (up === node) return true;
    return false;
  };
  class MutationObserver {
    constructor(callback) { this.callback = callback; }
    observe(node, options) { observers.push({ node, options, callback: this.callback }); }
  }
  return { document, Node, Sheet, MutationObserver };
}

/** adopted-styles.js's functions with the model's globals. */
async function load(model) {
  globalThis.CSSStyleSheet = model.Sheet;
  globalThis.MutationObserver = model.MutationObserver;
  return import('../../web/adopted-styles.js');
}

const texts = (document) => document.adoptedStyleSheets.map((sheet) => sheet.text);

test("the page's stylesheets go after the document's own", async () => {
  const model = documentModel();
  const { adoptStyles } = await load(model);
  const own = new model.Sheet();
  own.replaceSync('own');
  model.document.adoptedStyleSheets = [own];
  const sheets = adoptStyles(model.document, ['a {}', 'b {}']);
  assert.deepEqual(texts(model.document), ['own', 'a {}', 'b {}']);
  assert.deepEqual(sheets.map((sheet) => sheet.text), ['a {}', 'b {}']);
  assert.equal(model.document.adoptedStyleSheets[1], sheets[0]);
});

test("xterm.js's <style> elements followed as they come and change, in order", async () => {
  const model = documentModel();
  const { adoptStyles, followStyleElements } = await load(model);
  adoptStyles(model.document, ['page']);
  const screen = new model.Node('div');
  const first = new model.Node('style', 'one');
  screen.append(first);
  screen.append(new model.Node('canvas', 'not a style'));
  followStyleElements(screen);
  assert.deepEqual(texts(model.document), ['page', 'one']);

  const second = new model.Node('style', '');
  screen.append(second);
  assert.deepEqual(texts(model.document), ['page', 'one', '']);
  second.setText('two');
  assert.deepEqual(texts(model.document), ['page', 'one', 'two']);
  first.setText('one, changed', 'characterData');
  assert.deepEqual(texts(model.document), ['page', 'one, changed', 'two']);
  first.setText('one, again');
  assert.deepEqual(texts(model.document), ['page', 'one, again', 'two']);
  // A sheet is made once for each element, and made anew only when its text changed.
  const sheets = [...model.document.adoptedStyleSheets];
  screen.append(new model.Node('span'));
  assert.deepEqual(model.document.adoptedStyleSheets, sheets);
  let replaced = 0;
  for (const sheet of sheets) {
    const replace = sheet.replaceSync.bind(sheet);
    sheet.replaceSync = (text) => {
      replaced += 1;
      replace(text);
    };
  }
  second.setText('two');
  assert.equal(replaced, 0);
  second.setText('two, changed');
  assert.equal(replaced, 1);
  assert.deepEqual(texts(model.document), ['page', 'one, again', 'two, changed']);
});
