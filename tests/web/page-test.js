#!/usr/bin/env node
// SPDX-License-Identifier: MIT
// The page's own script (web/page.js, bundled as the build bundles it) under Node: the page's
// document, its observers and the browser's history are small stand-ins that record what the page
// does with them, and its terminal is xterm.js's headless one with the few parts of the browser's
// terminal that the page uses. The programs are small ones of the test's, which ask, read and echo
// as the real ones do. What it checks is what the page decides on its own: which keys go to the
// browser and which to the terminal, the link and the address bar of a run, the terminal's width
// from its box, what the live region keeps, the status line, the downloads, a paste and text that
// came without a key.
//
//   node tests/web/page-test.js <web build dir>
'use strict';
const assert = require('node:assert/strict');
const path = require('path');
const test = require('node:test');
const vm = require('vm');
const esbuild = require('esbuild');
const { Terminal: HeadlessTerminal } = require('@xterm/headless');
const { cp866Encode, cp866Decode } = require('../../web/cp866.js');

const buildDir = process.argv[2];
if (!buildDir) {
  console.error('usage: page-test.js <web build dir>');
  process.exit(2);
}
const root = path.resolve(__dirname, '..', '..');

/** The page's script, bundled with the test's terminal in place of xterm.js's. */
const bundle = esbuild.build({
  entryPoints: [path.join(root, 'web/page.js')],
  bundle: true,
  format: 'iife',
  write: false,
  logLevel: 'silent',
  alias: { '@console/programs': path.resolve(buildDir, 'programs.js') },
  plugins: [{
    name: 'terminal',
    setup(build) {
      build.onResolve({ filter: /^@xterm\/xterm$/ }, () => ({ path: 'xterm', namespace: 'page' }));
      build.onLoad({ filter: /.*/, namespace: 'page' },
        () => ({ contents: 'export const Terminal = globalThis.Terminal;', loader: 'js' }));
    },
  }],
}).then((result) => result.outputFiles[0].text);

/** An element of the page: what the page reads and sets on it, and its listeners. */
class Element {
  constructor(id, fields = {}) {
    this.id = id;
    this.dataset = {};
    this.textContent = '';
    this.hidden = false;
    this.value = '';
    this.attributes = {};
    this.listeners = [];
    this.children = {};
    Object.assign(this, fields);
  }

  get href() { return this.attributes.href; }
  set href(value) { this.attributes.href = value; }
  removeAttribute(name) { delete this.attributes[name]; }
  addEventListener(type, listener, capture) { this.listeners.push({ type, listener, capture }); }
  querySelector(selector) { return this.children[selector] ?? null; }
  querySelectorAll() { return []; }
  contains(element) { return element === this || Object.values(this.children).includes(element); }
  click() { this.clicked = (this.clicked ?? 0) + 1; }

  /** Dispatches an event to the listeners of its type; the event, with what they did to it. */
  dispatch(type, fields = {}) {
    return dispatchAlong([this], type, fields);
  }
}

/**
 * Dispatches an event as the DOM does, along `path` (the outermost element first, the target
 * last): the capturing listeners of the elements above the target, then the target's own, then
 * the others of the elements above it, the innermost first. stopPropagation() ends it after the
 * element it is at; stopImmediatePropagation() at once.
 */
function dispatchAlong(path, type, fields = {}) {
  const event = {
    type,
    defaultPrevented: false,
    stopped: false,
    propagationStopped: false,
    preventDefault() { this.defaultPrevented = true; },
    stopPropagation() { this.propagationStopped = true; },
    stopImmediatePropagation() { this.stopped = true; },
    ...fields,
  };
  const target = path[path.length - 1];
  const above = path.slice(0, -1);
  const phases = [...above.map((element) => [element, true]), [target, null],
    ...above.reverse().map((element) => [element, false])];
  for (const [element, capture] of phases) {
    for (const { type: listenerType, listener, capture: captures } of element.listeners) {
      if (listenerType === type && !event.stopped && (capture === null || !!captures === capture)) {
        listener(event);
      }
    }
    if (event.stopped || event.propagationStopped) break;
  }
  return event;
}

/**
 * xterm.js's terminal as the page uses it, on the headless one: the element it opens with its
 * screen, viewport, live region and accessibility view, its text area, the key handler the page
 * attaches, its selection, its focus. A cell is `cell` pixels wide.
 */
function terminalClass(page) {
  return class Terminal extends HeadlessTerminal {
    static strings = {};

    constructor(options) {
      super({ ...options, allowProposedApi: true });
      this.selected = false;
      this.focused = 0;
      page.terminal = this;
    }

    open(box) {
      const terminal = this;
      box.terminal = this;
      this.element = new Element('xterm', { ownerDocument: page.document });
      this.element.children = {
        '.xterm-screen': Object.defineProperty(new Element('screen', { ownerDocument: page.document }),
          'offsetWidth', { get() { return page.cell * terminal.cols; } }),
        '.xterm-viewport': {
          get offsetWidth() { return page.cell * terminal.cols + page.scrollbar; },
          get clientWidth() { return page.cell * terminal.cols; },
        },
        '.live-region': liveRegionElement(),
        '.xterm-accessibility': new Element('accessibility'),
      };
      // Screen reader mode's view and live region are there only while the mode is on.
      const parts = this.element.children;
      this.element.querySelector = (selector) =>
        (['.live-region', '.xterm-accessibility'].includes(selector) &&
          !terminal.options.screenReaderMode ? null : parts[selector] ?? null);
      this.textarea = new Element('textarea');
      // xterm.js's own paste handler, on its text area and its element: the text as keys, each
      // line end a CR; it stops the event's propagation.
      const paste = (event) => {
        event.stopPropagation();
        if (event.clipboardData) {
          this.input(event.clipboardData.getData('text/plain').replace(/\r?\n/g, '\r'), true);
        }
      };
      this.textarea.addEventListener('paste', paste);
      this.element.addEventListener('paste', paste);
    }

    attachCustomKeyEventHandler(handler) { this.keyHandler = handler; }
    hasSelection() { return this.selected; }
    focus() { this.focused += 1; }
  };
}

/** xterm.js's live region: its text, and how many times it was set. */
function liveRegionElement() {
  const region = new Element('live-region');
  let text = '';
  region.writes = 0;
  Object.defineProperty(region, 'textContent', {
    get() { return text; },
    set(value) {
      text = value;
      region.writes += 1;
    },
  });
  return region;
}

/** The programs of the test: each a script of reads and writes (see program()). */
function programFactory(page, main) {
  return ({ consoleHost: host }) => {
    const io = {
      write: (text) => host.writeOutput(Uint8Array.from(cp866Encode(text))),
      writeBytes: (bytes) => host.writeOutput(bytes),
      async readLine() {
        const bytes = [];
        for (;;) {
          const part = await host.read(128);
          if (part.length === 0) return bytes.length ? cp866Decode(bytes) : null;
          bytes.push(...part);
          if (part[part.length - 1] === 0x0a) return cp866Decode(bytes);
        }
      },
      exit: (code) => host.exit(code),
    };
    page.reads = [];
    main(io, page);
    return Promise.resolve();
  };
}

/** A program that asks and echoes `lines` lines, then waits for Enter and exits with `code`. */
const asking = (lines = 2, code = 0) => async (io, page) => {
  for (let line = 0; line < lines; line += 1) {
    io.write('Введите число:');
    const answer = await io.readLine();
    if (answer === null) {
      io.exit(1);
      return;
    }
    page.reads.push(answer);
    io.write(`Прочитано: ${answer.trim()}\r\n`);
  }
  io.write('Нажмите Enter');
  await io.readLine();
  io.exit(code);
};

/**
 * Opens the page at an address: `search` the query, `state` the history entry's; the terminal's
 * box `width` pixels wide, its cells `cell` wide; `programs` the test's programs by name (null: the
 * page holds none of that name); `hidden` whether the page is in a tab not shown; `userAgent` the
 * browser's; `reducedMotion` whether the user asks for reduced motion (page.motion changes it).
 */
async function openPage({ search = '', state = null, width = 800, cell = 9, programs = {},
  hidden = false, userAgent = 'Mozilla/5.0 (X11; Linux x86_64) Chrome/120.0.0.0 Safari/537.36',
  reducedMotion = false } = {}) {
  const page = { cell, scrollbar: 15, downloads: [], addresses: [], observers: [], resizers: [],
    revoked: [], encoded: [] };
  const ids = ['program', 'status', 'link', 'link-note', 'save-input', 'save-stdout',
    'save-stderr', 'choose'];
  const elements = Object.fromEntries(ids.map((id) => [id, new Element(id)]));
  elements.terminal = new Element('terminal', { clientWidth: width });
  page.elements = elements;
  // Every text the status line has shown, in order.
  page.statuses = [];
  Object.defineProperty(elements.status, 'textContent', {
    get() { return page.statuses.at(-1) ?? ''; },
    set(text) { page.statuses.push(text); },
  });
  page.motion = {
    matches: reducedMotion,
    listeners: [],
    addEventListener(type, listener) { this.listeners.push({ type, listener }); },
    addListener() {},
    change(matches) {
      this.matches = matches;
      for (const { type, listener } of this.listeners) if (type === 'change') listener({ matches });
    },
  };
  const context = {
    console,
    setTimeout,
    clearTimeout,
    performance,
    URL: Object.assign(function URL() {}, {
      createObjectURL: (blob) => {
        page.downloads.push({ blob });
        return `blob:${page.downloads.length}`;
      },
      revokeObjectURL: (url) => page.revoked.push(url),
    }),
    Blob,
    TextDecoder,
    WebAssembly,
    URLSearchParams,
    // The lengths of the texts encoded for an address.
    encodeURIComponent: (text) => {
      page.encoded.push(text.length);
      return encodeURIComponent(text);
    },
    document: {
      getElementById: (id) => elements[id] ?? null,
      createElement: (tag) => {
        const element = new Element(tag);
        // An anchor clicked to download: the name goes with the last blob made.
        element.click = () => {
          Object.assign(page.downloads[page.downloads.length - 1], { name: element.download, tag });
        };
        return element;
      },
      get activeElement() { return page.active ?? null; },
      hidden,
      adoptedStyleSheets: [],
      listeners: [],
      addEventListener(type, listener) { this.listeners.push({ type, listener }); },
      execCommand(command) { page.commands = [...page.commands ?? [], command]; return true; },
    },
    CSSStyleSheet: class { replaceSync(text) { this.text = text; } },
    navigator: { userAgent },
    matchMedia: (query) => (query === '(prefers-reduced-motion: reduce)' ? page.motion :
      { matches: false, addEventListener() {}, addListener() {} }),
    // A message is a task of its own, as in the browser (Node's own would keep the test running).
    MessageChannel: class {
      constructor() {
        const port1 = { onmessage: null };
        this.port1 = port1;
        this.port2 = { postMessage: (data) => setImmediate(() => port1.onmessage?.({ data })) };
      }
    },
    // A frame about every 16 ms, as a display draws them.
    requestAnimationFrame: (callback) => setTimeout(() => callback(performance.now()), 16),
    getComputedStyle: () => ({ paddingLeft: '8px', paddingRight: '8px' }),
    // The box observed: its size is told once at once, as browsers do, and at each resize().
    ResizeObserver: class {
      constructor(callback) { page.resizers.push(callback); }
      observe() { setTimeout(() => this.constructor.told(page), 0); }
      static told(told) { for (const callback of told.resizers) callback([]); }
    },
    // As the browser's, it refuses options that ask for no kind of change.
    MutationObserver: class {
      constructor(callback) { this.callback = callback; }
      observe(target, options = {}) {
        if (!options.childList && !options.attributes && !options.characterData) {
          throw new TypeError("The options must ask for 'childList', 'attributes' or 'characterData'");
        }
        page.observers.push({ target, options, callback: this.callback });
      }
    },
    location: { search, pathname: '/index.html' },
    history: {
      state,
      replaceState(newState, title, address) {
        this.state = newState;
        context.location.search = address.startsWith('?') ? address : '';
        // With how the run stood then, and how far behind the screen was.
        page.addresses.push({ state: newState, address, run: context.pageParts?.run.state,
          behind: context.pageParts?.terminalScreen.behind });
      },
    },
    listeners: {},
    addEventListener(type, listener) { (context.listeners[type] ??= []).push(listener); },
  };
  context.window = context;
  page.document = context.document;
  // In a mutation run (node-tests.js), its mutant and its record of what ran are the test's own,
  // whether or not the test has loaded a changed module itself.
  if (process.env.__STRYKER_ACTIVE_MUTANT__ !== undefined || process.env.REACHED_DIR) {
    globalThis.__stryker__ ??= {};
    globalThis.__stryker__.activeMutant ??= process.env.__STRYKER_ACTIVE_MUTANT__;
  }
  if (globalThis.__stryker__) context.__stryker__ = globalThis.__stryker__;
  context.Terminal = terminalClass(page);
  for (const name of ['oddfirst', 'ascsort', 'palinum']) {
    if (programs[name] !== null) context[`${name}Program`] = programFactory(page, programs[name] ?? asking());
  }
  vm.createContext(context);
  vm.runInContext(await bundle, context, { filename: 'page.js' });
  page.context = context;
  page.run = () => context.pageParts.run;
  page.status = () => elements.status.textContent;
  page.key = (fields) => {
    const event = { ctrlKey: false, altKey: false, metaKey: false, shiftKey: false,
      defaultPrevented: false, preventDefault() { this.defaultPrevented = true; }, ...fields };
    const handed = page.terminal.keyHandler(event);
    return { handed, prevented: event.defaultPrevented };
  };
  page.type = (text) => page.terminal.input(text, true);
  // A paste in the terminal: its event at xterm.js's text area, in the terminal's box.
  page.paste = (text) => dispatchAlong([elements.terminal, page.terminal.element,
    page.terminal.textarea], 'paste', { clipboardData: { getData: (type) => (type === 'text/plain' ?
    text : '') } });
  page.resize = (newWidth) => {
    elements.terminal.clientWidth = newWidth;
    for (const callback of page.resizers) callback([]);
  };
  // The page's tasks and the terminal's writes have all been done, and the run waits or has
  // ended: so for 40 ms on end, the screen the same all the while (a slower copy of the page, the
  // mutation run's, can leave the screen still for longer than a frame with nothing pending).
  page.settle = async (until = () => true) => {
    const end = Date.now() + 10000;
    let last = null;
    let since = Date.now();
    for (;;) {
      await new Promise((resolve) => setTimeout(resolve, 2));
      const run = page.run();
      const shown = page.terminal && JSON.stringify([screenOf(page.terminal),
        page.terminal.buffer.active.cursorX, page.terminal.buffer.active.cursorY]);
      const settled = run && !['loading', 'running'].includes(run.state) &&
        context.pageParts.terminalScreen.behind === 0 && context.pageParts.tasks.pending === 0 &&
        until();
      if (!settled || shown !== last) {
        last = shown;
        since = Date.now();
      } else if (Date.now() - since >= 40) {
        return;
      }
      if (Date.now() > end) throw new Error(`the page did not settle: ${page.status()}`);
    }
  };
  page.wait = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
  // Waits until a condition holds, for at most 10 s: what the page does in its own time.
  page.until = async (condition) => {
    const end = Date.now() + 10000;
    while (!condition()) {
      if (Date.now() > end) throw new Error(`the page did not come to it: ${page.status()}`);
      await page.wait(5);
    }
  };
  return page;
}

// Each case opens pages of its own, and waits mostly for the page's timeouts: the cases run side
// by side, and so do the subtests of a case whose options say so.
const cases = [];
function pageTest(name, ...rest) {
  cases.push([name, ...rest]);
}

/** The terminal's screen: its rows' text, trailing blanks cut, the empty rows at the end left. */
function screenOf(terminal) {
  const buffer = terminal.buffer.active;
  const rows = [];
  for (let y = 0; y < buffer.length; y += 1) rows.push(buffer.getLine(y).translateToString(true));
  while (rows.length && rows[rows.length - 1] === '') rows.pop();
  return rows;
}

/** The input of a link: what its query's input gives, as the page reads it back. */
function inputOf(href) {
  assert.ok(href.startsWith('index.html?'), href);
  return new URLSearchParams(href.slice('index.html'.length)).get('input');
}

pageTest('the keys the browser keeps and those the terminal takes', async (t) => {
  const page = await openPage();
  await page.settle();
  // [the key, with a selection, handed to xterm.js, its default prevented]
  const cases = [
    [{ key: 'Tab', code: 'Tab' }, false, false, false],
    [{ key: 'Tab', code: 'Tab', shiftKey: true }, false, false, false],
    [{ key: 'v', code: 'KeyV', ctrlKey: true }, false, false, false],
    [{ key: 'V', code: 'KeyV', ctrlKey: true, shiftKey: true }, false, false, false],
    [{ key: 'c', code: 'KeyC', ctrlKey: true }, false, false, true],
    [{ key: 'c', code: 'KeyC', ctrlKey: true }, true, false, false],
    [{ key: 'v', code: 'KeyV' }, false, true, false],
    [{ key: 'c', code: 'KeyC' }, true, true, false],
    [{ key: 'v', code: 'KeyV', ctrlKey: true, altKey: true }, false, true, false],
    [{ key: 'c', code: 'KeyC', ctrlKey: true, metaKey: true }, false, true, false],
    [{ key: 'x', code: 'KeyX', ctrlKey: true }, false, true, false],
    [{ key: 'Enter', code: 'Enter' }, false, true, false],
    [{ key: 'ArrowLeft', code: 'ArrowLeft', ctrlKey: true }, false, true, false],
    // The Russian layout's Ctrl+V and Ctrl+C, by the key's place.
    [{ key: 'м', code: 'KeyV', ctrlKey: true }, false, false, false],
    [{ key: 'с', code: 'KeyC', ctrlKey: true }, true, false, false],
    [{ key: 'с', code: 'KeyC', ctrlKey: true }, false, false, true],
    // A terminal's Ctrl+Shift+C: the page copies, and the browser's own use of it is prevented.
    [{ key: 'C', code: 'KeyC', ctrlKey: true, shiftKey: true }, true, false, true],
  ];
  for (const [event, selected, handed, prevented] of cases) {
    await t.test(`${JSON.stringify(event)}${selected ? ', a selection' : ''}`, () => {
      page.terminal.selected = selected;
      const commands = page.commands?.length ?? 0;
      assert.deepEqual(page.key({ type: 'keydown', ...event }), { handed, prevented });
      const copied = event.shiftKey && event.code === 'KeyC' && selected;
      assert.deepEqual(page.commands?.slice(commands) ?? [], copied ? ['copy'] : []);
    });
  }
  page.terminal.selected = false;
});

pageTest("the link and the address bar give the run's input back", { concurrency: true }, async (t) => {
  const texts = ['1 & 2 # 3', 'a+b=c?d/e%41', 'Жёлтый ёж', '12\r34', 'x'.repeat(3000)];
  await Promise.all(texts.map((text) =>
    t.test(JSON.stringify(text.slice(0, 40)), async () => {
      const page = await openPage({ search: '?program=palinum' });
      await page.settle();
      page.type(text);
      const typed = text.replaceAll('\r', '\n');
      const { link } = page.elements;
      await page.until(() => link.href && inputOf(link.href) === typed &&
        page.addresses.at(-1)?.address === link.href.slice('index.html'.length));
      assert.equal(page.run().typed(), typed);
      assert.equal(link.hidden, false);
      assert.equal(page.elements['link-note'].hidden, true);
      assert.equal(page.elements['save-input'].hidden, true);
      const query = link.href.slice('index.html'.length);
      assert.equal(new URLSearchParams(query).get('program'), 'palinum');
      assert.equal(inputOf(link.href), page.run().typed());
      // The address bar: the same query, no state.
      const last = page.addresses.at(-1);
      assert.equal(last.address, query);
      assert.equal(last.state, null);
    })));
});

pageTest('an input too long for a link goes into the history entry, the address has the program',
  async () => {
    const page = await openPage({ search: '?program=ascsort' });
    await page.settle();
    const long = '7'.repeat(70000);
    page.context.pageParts.run.paste(long);
    const { link } = page.elements;
    // The state may be written while the paste is taken, with a part of it: the last is all of it.
    await page.until(() => link.hidden && page.addresses.at(-1)?.state?.input === long);
    await page.settle();
    assert.equal(link.hidden, true);
    assert.equal(link.href, undefined);
    assert.equal(page.elements['link-note'].hidden, false);
    assert.equal(page.elements['save-input'].hidden, false);
    const last = page.addresses.at(-1);
    assert.equal(last.address, '?program=ascsort');
    assert.deepEqual(Object.keys(last.state), ['input']);
    assert.equal(last.state.input, long);
    // An input too long for a link is never encoded for one.
    assert.ok(page.encoded.every((length) => length <= 65536), `${Math.max(...page.encoded)}`);
    // Its input saved, as the program would read it: CP 866.
    page.elements['save-input'].dispatch('click');
    const saved = page.downloads.at(-1);
    assert.equal(saved.name, 'ascsort.cp866.in');
    assert.equal(Buffer.from(await saved.blob.arrayBuffer()).toString('latin1'), long);
    // A new run of the same program, with no input: the address is the same, the state goes.
    page.elements.choose.dispatch('submit');
    await page.until(() => page.addresses.at(-1).state === null);
    assert.equal(page.addresses.at(-1).address, '?program=ascsort');
    assert.equal(page.context.history.state, null);
  });

pageTest('a link is given up to its longest, 65,536 characters, and no longer', { concurrency: true },
  async (t) => {
    const prefix = 'index.html?program=palinum&input=';
    await Promise.all([[65536 - prefix.length, true], [65536 - prefix.length + 1, false]].map(
      ([length, shown]) => t.test(`${length} digits`, async () => {
        const page = await openPage({ search: '?program=palinum' });
        await page.settle();
        page.run().paste('7'.repeat(length));
        const { link } = page.elements;
        await page.until(() => page.addresses.length > 0);
        await page.settle();
        assert.equal(link.hidden, !shown);
        assert.equal(link.href, shown ? `${prefix}${'7'.repeat(length)}` : undefined);
        assert.equal(page.elements['save-input'].hidden, shown);
      })));
  });

pageTest('while keys come, the link follows at most every 100 ms, the address bar every 250 ms',
  async () => {
    const page = await openPage({ search: '?program=palinum' });
    await page.settle();
    const { link } = page.elements;
    const links = [];
    Object.defineProperty(link, 'href', {
      get() { return this.attributes.href; },
      set(value) { links.push([performance.now(), value]); this.attributes.href = value; },
    });
    const start = performance.now();
    const addresses = page.addresses.length;
    let typed = '';
    while (performance.now() - start < 1000) {
      page.type('1');
      typed += '1';
      await page.wait(5);
    }
    await page.until(() => inputOf(link.href) === typed &&
      page.addresses.at(-1).address === link.href.slice('index.html'.length));
    // Links shown while the keys came, not only after them; none sooner than 100 ms after the last.
    assert.ok(links.filter(([at]) => at < start + 1000).length >= 4, `${links.length} links`);
    for (let at = 1; at < links.length; at += 1) {
      assert.ok(links[at][0] - links[at - 1][0] >= 95, `${links[at][0] - links[at - 1][0]} ms`);
    }
    const changed = page.addresses.length - addresses;
    const most = Math.floor((performance.now() - start) / 250) + 1;
    assert.ok(changed >= 2 && changed <= most, `the address changed ${changed} times, ${most} at most`);
  });

pageTest('a run replaced by a new one writes nothing more', async () => {
  const page = await openPage({
    search: '?program=palinum',
    programs: {
      // It writes again once the test lets it, after it has been replaced.
      palinum: async (io, shown) => {
        io.write('A');
        await new Promise((resolve) => { shown.goOn = resolve; });
        io.write('B');
        await io.readLine();
        io.exit(0);
      },
    },
  });
  await page.until(() => screenOf(page.terminal).join('') === 'A');
  const goOn = page.goOn;
  page.elements.program.value = 'oddfirst';
  page.elements.choose.dispatch('submit');
  goOn();
  await page.wait(100);
  await page.settle();
  assert.deepEqual(screenOf(page.terminal), ['Введите число:']);
});

pageTest('a run starts from the address, its input from the query or from the history entry',
  { concurrency: true }, async (t) => {
    const cases = [
      ['?program=ascsort&input=5%0A%26%23%0A', null, 'ascsort', ['5\r\n', '&#\r\n']],
      ['?program=oddfirst', { input: '8\n9\n' }, 'oddfirst', ['8\r\n', '9\r\n']],
      ['?program=palinum&input=3%0A', { input: '8\n9\n' }, 'palinum', ['3\r\n']],
      ['', null, 'oddfirst', []],
    ];
    await Promise.all(cases.map(([search, state, program, reads]) =>
      t.test(`${search} ${JSON.stringify(state)}`, async () => {
        const page = await openPage({ search, state, programs: { [program]: asking(reads.length) } });
        await page.settle();
        assert.equal(page.run().name, program);
        assert.equal(page.elements.program.value, program);
        assert.equal(page.elements.status.dataset.program, program);
        assert.deepEqual(page.reads, reads);
        assert.equal(page.elements.status.dataset.state, 'waiting-enter');
      })));
  });

pageTest('an address that names no program of the page says so and starts none', async () => {
  const page = await openPage({ search: '?program=nope&input=1' });
  await page.wait(20);
  assert.equal(page.run(), null);
  assert.equal(page.elements.status.dataset.state, 'unknown');
  assert.equal(page.status(), 'Нет программы «nope»; есть oddfirst, ascsort, palinum. ' +
    "(No program 'nope'; there are oddfirst, ascsort, palinum.)");
  assert.equal(page.elements.link.hidden, true);
  assert.equal(page.elements['save-stdout'].hidden, true);
  assert.equal(page.elements['save-stderr'].hidden, true);
});

pageTest('the status line follows the run', async () => {
  const page = await openPage({ search: '?program=palinum', programs: { palinum: asking(1, 0) } });
  await page.settle();
  assert.equal(page.elements.status.dataset.state, 'waiting');
  assert.equal(page.status(), 'palinum: ждёт ввода (waiting for input)');
  page.type('4\r');
  await page.settle(() => page.elements.status.dataset.state === 'waiting-enter');
  assert.equal(page.status(), 'palinum: ждёт Enter, чтобы завершиться (waiting for Enter to end)');
  page.type('\r');
  await page.settle(() => page.run().state === 'exited');
  assert.equal(page.elements.status.dataset.state, 'exited');
  assert.equal(page.elements.status.dataset.exitStatus, '0');
  assert.equal(page.status(), 'palinum завершилась: код выхода 0, нормальное завершение (exit status 0)');
  assert.equal(inputOf(page.elements.link.href), '4\n\n');

  const failing = await openPage({ search: '?program=oddfirst', programs: { oddfirst: asking(0, 1) } });
  await failing.settle();
  failing.type('\r');
  await failing.settle(() => failing.run().state === 'exited');
  assert.equal(failing.elements.status.dataset.exitStatus, '1');
  assert.equal(failing.status(),
    'oddfirst завершилась с отказом: код выхода 1, отчёт выше (exit status 1, failure)');
});

pageTest('the status line says each state the run goes through', async () => {
  const page = await openPage({ search: '?program=palinum', programs: { palinum: asking(1, 0) } });
  await page.settle();
  page.type('4\r');
  await page.settle(() => page.elements.status.dataset.state === 'waiting-enter');
  assert.deepEqual(page.statuses, ['palinum: загружается (loading)', 'palinum: работает (running)',
    'palinum: ждёт ввода (waiting for input)', 'palinum: работает (running)',
    'palinum: ждёт Enter, чтобы завершиться (waiting for Enter to end)']);
});

pageTest('a run of a program the page lacks fails with its message, and takes no keys', async () => {
  const page = await openPage({ search: '?program=ascsort', programs: { ascsort: null } });
  await page.settle();
  assert.equal(page.run().state, 'failed');
  assert.equal(page.elements.status.dataset.state, 'failed');
  assert.equal(page.status(), 'ascsort: не загружена (not loaded): the page holds no script of ' +
    'ascsort. «Запустить» начнёт заново (Run starts again).');
  page.type('12');
  await page.wait(150);
  assert.equal(page.run().typed(), '');
});

pageTest('a new run after one has ended, and keys after the end go nowhere', async () => {
  const page = await openPage({ search: '?program=palinum', programs: { palinum: asking(0, 0) } });
  await page.settle();
  page.type('\r');
  await page.settle(() => page.run().state === 'exited');
  page.type('55');
  await page.wait(150);
  assert.equal(page.run().typed(), '\n');
  assert.equal(inputOf(page.elements.link.href), '\n');
  const ended = page.run();
  page.elements.program.value = 'oddfirst';
  page.elements.choose.dispatch('submit');
  await page.settle();
  assert.notEqual(page.run(), ended);
  assert.equal(page.run().name, 'oddfirst');
  assert.equal(page.elements.status.dataset.exitStatus, undefined);
  page.type('7\r');
  await page.settle(() => page.reads.length === 1);
  assert.deepEqual(page.reads, ['7\r\n']);
  assert.deepEqual(screenOf(page.terminal), ['Введите число:7', 'Прочитано: 7', 'Введите число:']);
});

pageTest('the rest of a paste after the run has ended goes nowhere', async () => {
  const page = await openPage({ search: '?program=palinum', programs: { palinum: asking(0, 0) } });
  await page.settle();
  page.run().paste(`\r${'9\r'.repeat(50000)}`);
  await page.settle(() => page.run().state === 'exited');
  await page.wait(100);
  assert.equal(page.run().typed(), '\n');
});

pageTest("a new run from the form: the program chosen, a clean screen, the old run's keys gone",
  async () => {
    const page = await openPage({ search: '?program=palinum&input=12%0A' });
    await page.settle();
    const first = page.run();
    page.elements.program.value = 'ascsort';
    const submitted = page.elements.choose.dispatch('submit');
    assert.equal(submitted.defaultPrevented, true);
    await page.settle();
    assert.notEqual(page.run(), first);
    assert.equal(page.run().name, 'ascsort');
    assert.equal(page.run().typed(), '');
    assert.deepEqual(screenOf(page.terminal), ['Введите число:']);
    await page.until(() => page.addresses.length > 0);
    assert.equal(page.addresses.at(-1).address, '?program=ascsort');
    assert.ok(page.terminal.focused > 0);
  });

pageTest('an error that nothing caught ends the run when it is the program\'s', async (t) => {
  const cases = [
    ['a trap of the module', () => new WebAssembly.RuntimeError('unreachable'), true],
    ['an error in a call from the module', () => Object.assign(new Error('bad'),
      { stack: 'Error: bad\n    at f (page.js:1:2)\n    at wasm-function[12]:0x1234' }), true],
    ['an error of something else', () => Object.assign(new Error('other'),
      { stack: 'Error: other\n    at g (palinum.js:1:2)' }), false],
  ];
  let page;
  for (const [name, error, fails] of cases) {
    await t.test(name, async () => {
      page = await openPage({ search: '?program=palinum' });
      await page.settle();
      for (const listener of page.context.listeners.error) listener({ error: error() });
      if (fails) await page.until(() => page.run().state === 'failed');
      else await page.wait(20);
      assert.equal(page.run().state, fails ? 'failed' : 'waiting');
      if (fails) {
        assert.match(page.status(), /^palinum: остановлена ошибкой \(stopped by an error\): .+\. «Запустить» начнёт заново \(Run starts again\)\.$/);
      }
    });
  }
  await t.test('a rejected promise of the program\'s', async () => {
    page = await openPage({ search: '?program=palinum' });
    await page.settle();
    for (const listener of page.context.listeners.unhandledrejection) {
      listener({ reason: new WebAssembly.RuntimeError('unreachable') });
    }
    await page.until(() => page.run().state === 'failed');
    assert.equal(page.run().state, 'failed');
  });
});

pageTest('the terminal is as wide as its box allows, 10 to 80 columns', async (t) => {
  // Cells of 9 px; the box's padding 8 + 8 px and the viewport's scroll bar 15 px around them.
  const cases = [[360, 36], [391, 40], [390, 39], [400, 41], [1000, 80], [751, 80], [749, 79],
    [120, 10], [40, 10]];
  const page = await openPage({ search: '?program=palinum' });
  await page.settle();
  for (const [width, columns] of cases) {
    await t.test(`${width} px`, async () => {
      page.resize(width);
      await page.settle();
      assert.equal(page.terminal.cols, columns);
    });
  }
  await t.test('a terminal not laid out yet (its cells 0 px wide) keeps its width', async () => {
    page.resize(360);
    await page.settle();
    page.cell = 0;
    page.resize(800);
    await page.settle();
    page.cell = 9;
    assert.equal(page.terminal.cols, 36);
  });
  await t.test('a box of the same width leaves the screen as it is, a line taller than it too',
    async () => {
      const tall = await openPage({ search: '?program=palinum' });
      await tall.settle();
      tall.type('5'.repeat(30 * 80));
      await tall.settle();
      const shown = screenOf(tall.terminal);
      tall.resize(800);
      await tall.settle();
      assert.deepEqual(screenOf(tall.terminal), shown);
    });
  await t.test('the prompt drawn again at the new width', async () => {
    page.resize(800);
    await page.settle();
    page.type('12345');
    page.resize(9 * 10 + 31);
    await page.settle();
    assert.equal(page.terminal.cols, 10);
    assert.deepEqual(screenOf(page.terminal).slice(-3), ['Введите чи', 'сло:12345']);
  });
  await t.test('Enter on an earlier row of a wrapped line: the line stays, the answer after it',
    async () => {
      const narrow = await openPage({ search: '?program=palinum', width: 9 * 10 + 31 });
      await narrow.settle();
      narrow.type(`1234567890123${'\x1b[D'.repeat(9)}`);
      await narrow.settle();
      narrow.type('\r');
      await narrow.settle(() => narrow.reads.length === 1);
      assert.deepEqual(screenOf(narrow.terminal), ['Введите чи', 'сло:123456', '7890123',
        'Прочитано:', ' 123456789', '0123', 'Введите чи', 'сло:']);
    });
  await t.test('a prompt written with the lines before it, then a narrower and a wider terminal',
    async () => {
      const program = async (io, shown) => {
        io.write('Итог: 5\r\n\r\nОдин\rВведите число:');
        shown.reads.push(await io.readLine());
        io.write('А');
        io.write('\nСнова:');
        shown.reads.push(await io.readLine());
        io.write('\r\nНажмите Enter');
        await io.readLine();
        io.exit(0);
      };
      const lines = await openPage({ search: '?program=palinum', programs: { palinum: program } });
      await lines.settle();
      lines.type('123456789');
      await lines.settle();
      for (const [width, rows] of [
        [20, ['Итог: 5', '', 'Введите число:123456', '789']],
        [10, ['Итог: 5', '', 'Введите чи', 'сло:123456', '789']],
        [80, ['Итог: 5', '', 'Введите число:123456789']],
      ]) {
        lines.resize(9 * width + 31);
        await lines.settle(() => lines.terminal.cols === width);
        assert.deepEqual(screenOf(lines.terminal), rows, `${width} columns`);
      }
      lines.type('\x1b[H-\r');
      await lines.settle(() => lines.reads.length === 1);
      assert.deepEqual(lines.reads, ['-123456789\r\n']);
      // A write that begins with its line break: the prompt is what follows it.
      lines.type('12345');
      lines.resize(9 * 10 + 31);
      await lines.settle(() => lines.terminal.cols === 10);
      lines.type('\r');
      await lines.settle(() => lines.reads.length === 2);
      assert.deepEqual(screenOf(lines.terminal).slice(-7), ['Введите чи', 'сло:-12345', '6789',
        'А', 'Снова:1234', '5', '', 'Нажмите En', 'ter'].slice(-7));
    });
  await t.test('before the first run', async () => {
    const unknown = await openPage({ search: '?program=nope', width: 300 });
    unknown.resize(300);
    await unknown.until(() => unknown.terminal.cols !== 80);
    assert.equal(unknown.terminal.cols, Math.floor((300 - 31) / 9));
  });
});

pageTest('the live region keeps the last 20 rows of what it tells, after a flood too', async (t) => {
  const page = await openPage({ search: '?program=palinum' });
  await page.settle();
  const region = () => page.terminal.element.children['.live-region'];
  // xterm.js sets the region's textContent: a change of its children. What it keeps then, and
  // whether the page set it again (in a browser, every such set is one more change to observe).
  const tell = (text) => {
    const target = region();
    target.textContent = text;
    const writes = target.writes;
    for (const observer of page.observers) {
      if (observer.target === target && observer.options.childList) observer.callback([]);
    }
    return { kept: target.textContent, trimmed: target.writes > writes };
  };
  const long = Array.from({ length: 3000 }, (_, at) => String.fromCharCode(0x41 + (at % 26))).join('');
  const cases = [['short', 'abc', 'abc'], ['the limit', long.slice(0, 1600), long.slice(0, 1600)],
    ['longer', long, long.slice(-1600)], ['one over', long.slice(0, 1601), long.slice(1, 1601)]];
  for (const [name, text, kept] of cases) {
    await t.test(name, () => assert.deepEqual(tell(text), { kept, trimmed: kept !== text }));
  }
  await t.test('screen reader mode off in a flood, and on again with the region held', () => {
    const screen = page.context.pageParts.terminalScreen;
    page.active = page.terminal.element.children['.xterm-accessibility'];
    const focused = page.terminal.focused;
    screen.onFlood(true);
    assert.equal(page.terminal.options.screenReaderMode, false);
    assert.equal(page.terminal.focused, focused + 1);
    page.active = null;
    page.terminal.element.children['.live-region'] = liveRegionElement();
    screen.onFlood(false);
    assert.equal(page.terminal.options.screenReaderMode, true);
    assert.equal(page.terminal.focused, focused + 1);
    assert.deepEqual(tell(long), { kept: long.slice(-1600), trimmed: true });
  });
});

pageTest('a paste is typed as it is; text without a key is typed in screen reader mode', async (t) => {
  const page = await openPage({ search: '?program=palinum', programs: { palinum: asking(3) } });
  await page.settle();
  await t.test('a paste', async () => {
    // Not xterm.js's paste, which would type the text as keys (ESC [ D a Left).
    const event = page.paste('5\r\n\x1b[D6\n');
    assert.equal(event.defaultPrevented, true);
    assert.equal(event.stopped, true);
    await page.settle(() => page.reads.length === 2);
    assert.deepEqual(page.reads, ['5\r\n', '\x1b[D6\r\n']);
  });
  const helper = page.terminal.textarea;
  const input = (fields) => helper.dispatch('input', { inputType: 'insertText', composed: true,
    ...fields });
  await t.test('text with no key down', async () => {
    input({ data: 'ЖЯ' });
    input({ data: '', inputType: 'insertText' });
    input({ data: 'z', inputType: 'insertFromPaste' });
    await page.wait(20);
    assert.equal(page.run().typed(), '5\n\x1b[D6\nЖЯ');
  });
  await t.test('a key\'s own text comes through the terminal, not again', async () => {
    helper.dispatch('keydown');
    input({ data: 'q' });
    await page.wait(20);
    assert.equal(page.run().typed(), '5\n\x1b[D6\nЖЯ');
    input({ data: 'w', composed: false });
    await page.wait(20);
    assert.equal(page.run().typed(), '5\n\x1b[D6\nЖЯw');
    helper.dispatch('keyup');
    page.terminal.options.screenReaderMode = false;
    input({ data: 'e' });
    await page.wait(20);
    assert.equal(page.run().typed(), '5\n\x1b[D6\nЖЯw');
    page.terminal.options.screenReaderMode = true;
    input({ data: 'r' });
    await page.wait(20);
    assert.equal(page.run().typed(), '5\n\x1b[D6\nЖЯwr');
  });
});

pageTest('a pasted line of TABs, each to the next stop, over rows', async () => {
  const page = await openPage({ search: '?program=palinum', programs: { palinum: asking(1) } });
  await page.settle();
  page.paste(`${'\t'.repeat(40)}x\n`);
  await page.settle(() => page.reads.length === 1);
  const blanks = ' '.repeat(80);
  assert.deepEqual(screenOf(page.terminal), [`Введите число:${' '.repeat(66)}`, blanks, blanks,
    blanks, '        x', 'Прочитано: x', 'Нажмите Enter']);
});

/** A program that asks once, then works for `ms` without a read, then waits for Enter. */
const working = (ms) => async (io, page) => {
  io.write('Введите число:');
  page.reads.push(await io.readLine());
  await new Promise((resolve) => { setTimeout(resolve, ms); });
  page.worked = true;
  io.write('Нажмите Enter');
  await io.readLine();
  io.exit(0);
};

pageTest('the address bar follows a run as it works; a long input\'s state waits until it waits',
  { concurrency: true }, async (t) => {
    const long = `${'7'.repeat(70000)}\n`;
    // [the input, given as a paste or the history entry's; the address it gives; whether the
    // address bar waits for the run to wait]
    const cases = [['a short input', '5\n', '?program=palinum&input=5%0A', false],
      ['an input too long for a link', long, '?program=palinum', true]];
    await Promise.all(cases.map(([name, input, address, waits]) => t.test(name, async () => {
      const page = await openPage({ search: '?program=palinum', state: waits ? { input } : null,
        programs: { palinum: working(1000) } });
      if (!waits) {
        await page.settle();
        page.paste(input);
      }
      await page.until(() => page.worked && page.run().state === 'waiting-enter' &&
        page.addresses.some((change) => change.address === address));
      await page.settle();
      const changes = page.addresses.filter((change) => change.address === address);
      const { state } = changes.at(-1);
      assert.deepEqual(state && { ...state }, waits ? { input } : null);
      if (waits) {
        // A state of tens of kilobytes costs the browser tens of milliseconds: it is written only
        // while the run waits and the screen has caught up.
        for (const change of page.addresses) {
          assert.deepEqual([change.run, change.behind], ['waiting-enter', 0]);
        }
      } else {
        assert.ok(changes.some((change) => change.run === 'running'), 'not while the run works');
      }
    })));
  });

pageTest('a hidden page writes no long input\'s state until its screen has caught up', async () => {
  const long = '7'.repeat(70000);
  const page = await openPage({ search: '?program=palinum', state: { input: long }, hidden: true });
  await page.until(() => page.run().state === 'waiting' && page.run().typedLength() === 70000);
  await page.wait(600);
  assert.deepEqual(page.addresses, []);
  page.document.hidden = false;
  for (const { type, listener } of page.document.listeners) {
    if (type === 'visibilitychange') listener({});
  }
  await page.until(() => page.addresses.length > 0);
  assert.deepEqual(page.addresses.map(({ state, address, behind }) => [{ ...state }, address, behind]),
    [[{ input: long }, '?program=palinum', 0]]);
});

pageTest("the terminal's looks and words are the page's with no run too", async () => {
  const page = await openPage({ search: '?program=nope' });
  await page.wait(20);
  assert.equal(page.terminal.options.cursorStyle, 'underline');
  assert.match(page.terminal.options.fontFamily, /, monospace$/);
  // What assistive technology says of the terminal's input, and of output too long to read out.
  const { promptLabel, tooMuchOutput } = page.context.Terminal.strings;
  assert.match(promptLabel, /^Ввод/);
  assert.match(tooMuchOutput, /^Вывода слишком много/);
});

pageTest('a hidden page gives the terminal nothing until it shows again', async () => {
  const page = await openPage({ search: '?program=palinum&input=12%0A', hidden: true });
  await page.wait(100);
  assert.deepEqual(screenOf(page.terminal), []);
  page.document.hidden = false;
  for (const { type, listener } of page.document.listeners) {
    if (type === 'visibilitychange') listener({});
  }
  await page.settle(() => page.reads.length === 1);
  assert.deepEqual(screenOf(page.terminal), ['Введите число:12', 'Прочитано: 12', 'Введите число:']);
});

pageTest('the downloads are the run\'s bytes, every one, named for the program', async () => {
  // 200,000 bytes of standard output, more than three of the blocks the page keeps them in.
  const bytes = Uint8Array.from({ length: 200000 }, (_, at) => (at % 81 === 80 ? 0x0a :
    0x20 + ((at * 7 + (at >> 9)) % 95)));
  const page = await openPage({
    search: '?program=oddfirst',
    programs: {
      oddfirst: async (io) => {
        for (let at = 0; at < bytes.length; at += 5000) io.writeBytes(bytes.subarray(at, at + 5000));
        io.write('Нажмите Enter');
        await io.readLine();
        io.exit(0);
      },
    },
  });
  await page.settle();
  const focused = page.terminal.focused;
  page.elements['save-stdout'].dispatch('click');
  page.elements['save-stderr'].dispatch('click');
  const [stdout, stderr] = page.downloads.slice(-2);
  assert.equal(stdout.name, 'oddfirst.cp866.out');
  assert.equal(stdout.tag, 'a');
  assert.equal(stderr.name, 'oddfirst.cp866.err');
  const saved = new Uint8Array(await stdout.blob.arrayBuffer());
  assert.equal(saved.length, bytes.length + 'Нажмите Enter'.length);
  assert.deepEqual(saved.subarray(0, bytes.length), bytes);
  assert.equal((await stderr.blob.arrayBuffer()).byteLength, 0);
  assert.equal(page.terminal.focused, focused + 2);
  assert.equal(page.elements['save-stdout'].hidden, false);
  // The downloads' addresses are given back, but not before the browser has begun to save them.
  assert.deepEqual(page.revoked, []);
  await page.until(() => page.revoked.length === 2);
  assert.deepEqual(page.revoked.sort(), ['blob:1', 'blob:2']);
});

pageTest('a middle click in WebKit pastes what the browser inserts, once; other pastes are the event\'s',
  { concurrency: true }, async (t) => {
    const webkit = 'Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 ' +
      '(KHTML, like Gecko) Version/17.0 Safari/605.1.15';
    const chromium = 'Mozilla/5.0 (X11; Linux x86_64) Chrome/120.0.0.0 Safari/537.36';
    const clipboard = { getData: (type) => (type === 'text/plain' ? 'c' : '') };
    // Each step: [a mousedown's button, or a paste, or a beforeinput's fields], and whether its
    // default is prevented; then what the run has been typed.
    const cases = [
      ['WebKit, no middle click', webkit, [
        [{ insert: { inputType: 'insertFromPaste', data: 'x' } }, false],
        [{ paste: true }, true],
        [{ insert: { inputType: 'insertFromPaste', data: 'y' } }, false],
      ], 'c'],
      ['WebKit, a middle click, its insertion taken once', webkit, [
        [{ button: 1 }, false],
        [{ paste: true }, false],
        [{ insert: { inputType: 'insertText', data: 'q' } }, false],
        [{ insert: { inputType: 'insertFromPaste', data: 'm' } }, true],
        [{ insert: { inputType: 'insertFromPaste', data: 'n' } }, false],
        [{ paste: true }, true],
      ], 'mc'],
      ['WebKit, an insertion with its text in dataTransfer', webkit, [
        [{ button: 1 }, false],
        [{ paste: true }, false],
        [{ insert: { inputType: 'insertFromPaste', data: null, dataTransfer: clipboard } }, true],
      ], 'c'],
      ['WebKit, an insertion with no text', webkit, [
        [{ button: 1 }, false],
        [{ paste: true }, false],
        [{ insert: { inputType: 'insertFromPaste', data: null } }, true],
      ], ''],
      ['WebKit, a middle click then a left one', webkit, [
        [{ button: 1 }, false],
        [{ button: 0 }, false],
        [{ paste: true }, true],
      ], 'c'],
      ['Chromium, a middle click', chromium, [
        [{ button: 1 }, false],
        [{ paste: true }, true],
        [{ insert: { inputType: 'insertFromPaste', data: 'm' } }, false],
      ], 'c'],
    ];
    await Promise.all(cases.map(([name, userAgent, steps, typed]) => t.test(name, async () => {
      const page = await openPage({ search: '?program=palinum', userAgent });
      await page.settle();
      const box = page.elements.terminal;
      for (const [step, prevented] of steps) {
        let event;
        if (step.button !== undefined) event = box.dispatch('mousedown', { button: step.button });
        else if (step.paste) event = page.paste('c');
        else event = page.terminal.textarea.dispatch('beforeinput', step.insert);
        assert.equal(event.defaultPrevented, prevented, JSON.stringify(step));
      }
      await page.wait(20);
      assert.equal(page.run().typed(), typed);
    })));
  });

pageTest('a copy of the selection is the browser\'s; a key let go copies nothing', async () => {
  const page = await openPage({ search: '?program=palinum' });
  await page.settle();
  for (const selected of [false, true]) {
    page.terminal.selected = selected;
    // WebKit copies only once a beforecopy handler says there is something to copy.
    assert.equal(page.terminal.element.dispatch('beforecopy').defaultPrevented, selected);
    assert.deepEqual(page.key({ type: 'keyup', key: 'C', code: 'KeyC', ctrlKey: true, shiftKey: true }),
      { handed: false, prevented: false });
    assert.deepEqual(page.key({ type: 'keyup', key: 'c', code: 'KeyC', ctrlKey: true }),
      { handed: false, prevented: false });
  }
  assert.equal(page.commands, undefined);
});

pageTest('the cursor blinks while the run takes keys, never for reduced motion', async (t) => {
  await t.test('from the start to the end of a run', async () => {
    const page = await openPage({ search: '?program=palinum', programs: { palinum: asking(0) } });
    assert.equal(page.terminal.options.cursorBlink, true);
    assert.equal(page.terminal.options.cursorStyle, 'underline');
    await page.settle();
    assert.equal(page.terminal.options.cursorBlink, true);
    page.motion.change(true);
    assert.equal(page.terminal.options.cursorBlink, false);
    page.motion.change(false);
    assert.equal(page.terminal.options.cursorBlink, true);
    page.type('\r');
    await page.settle(() => page.run().state === 'exited');
    assert.equal(page.terminal.options.cursorBlink, false);
  });
  await t.test('reduced motion asked from the start', async () => {
    const page = await openPage({ search: '?program=palinum', reducedMotion: true });
    assert.equal(page.terminal.options.cursorBlink, false);
    await page.settle();
    assert.equal(page.terminal.options.cursorBlink, false);
  });
  await t.test('no program', async () => {
    const page = await openPage({ search: '?program=nope' });
    await page.wait(20);
    assert.equal(page.terminal.options.cursorBlink, false);
  });
});

test('the page', { concurrency: true }, async (t) => {
  await Promise.all(cases.map((args) => t.test(...args)));
});
