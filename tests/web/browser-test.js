#!/usr/bin/env node
// SPDX-License-Identifier: MIT
// The page in a browser engine (see browsers.js), opened from disk, typed at key by key as a person
// would. Every case runs in one browser of the engine, each in a page of its own, at a desk's
// width (1280 x 800) unless it says otherwise.
//
//   node tests/web/browser-test.js <engine> <page dir> <tests dir> <README> [--screenshot=<png>]
//     [<case>...]
//
// engine is chromium, firefox or webkit; with no case named, all of them run, in order.
//
// Cases:
//   session.<program>  types the README's session of the program (tests/sessions/<program>.txt,
//                      read as tests/terminal-session reads it); the terminal must show it word
//                      for word, then Enter ends the program with exit status 0. session.palinum
//                      takes the README's screenshot when one is named.
//   failure            types the answers of a golden case that ends in the failure report, each
//                      after a slip taken back with Backspace; the report is on the screen, the
//                      exit status 1, and the downloads of standard output and error are the
//                      golden bytes, the report's address the one the same run gives under Node.
//                      The page's link to the run then replays it in a new page, to the same bytes.
//   end-of-input       palinum's first four answers pasted at once, then Ctrl+Z; Ctrl+D at
//                      ascsort's menu: the input ends there, with the golden case's bytes and exit
//                      status.
//   link               index.html?program=palinum&input=2%0A%0A, a link as the README shows one,
//                      runs the generated palinum to its end; Tab then takes the keyboard out of
//                      the terminal to the page's next control. Then ascsort, picked and started
//                      from the keyboard without a reload, runs to its end as well.
//   phone              360 x 740, a phone's screen with touch (WebKitGTK's window is no narrower
//                      than about 450): the page does not scroll sideways, the terminal's columns
//                      fit its box, a tap on the terminal gives it the keyboard, and a failure's
//                      report, its long lines wrapped, is there in full.
//   accessibility      axe-core's WCAG 2.1 A and AA rules find nothing on the page, before a run
//                      and after one ended in the failure report, at a desk's and a phone's width;
//                      at both, the page fits its window's width.
//
// The terminal's text is read from its rows on the screen as xterm.js draws them; the sessions
// also wait for the same text in xterm.js's accessibility tree (screen reader mode), which
// follows the screen within a second.
'use strict';
const { execFileSync } = require('child_process');
const fs = require('fs');
const path = require('path');
const { pathToFileURL } = require('url');
const { engines, withEngine } = require('./browsers.js');

const [engine, pageDir, testsDir, readme, ...rest] = process.argv.slice(2);
const screenshot = rest.find((arg) => arg.startsWith('--screenshot='))?.slice(13);
const chosen = rest.filter((arg) => !arg.startsWith('--'));
const patience = 15000;
const desk = { width: 1280, height: 800 };
const phone = { width: 360, height: 740, isMobile: true, hasTouch: true };

// The browser of the engine that every case shares; each case's pages are closed after it.
let shared = null;

/** Runs body(browser, work) with the engine's browser; work is a temporary folder. */
async function withBrowser(body) {
  const opened = [];
  const browser = {
    engine,
    newPage: async () => {
      const page = await shared.browser.newPage();
      opened.push(page);
      return page;
    },
  };
  try {
    return await body(browser, shared.work);
  } finally {
    for (const page of opened) await page.close();
  }
}

async function openPage(browser, work, query, viewport = desk) {
  const page = await browser.newPage();
  await page.setViewport(viewport);
  const url = new URL(pathToFileURL(path.join(pageDir, 'index.html')));
  url.search = query;
  await page.goto(url.href);
  return page;
}

/** The terminal's text: its rows, blanks at their ends and empty rows at the end left out. */
function screen(page, rows = '.xterm-rows > div') {
  return page.$$eval(rows, (shown) =>
    shown.map((row) => row.textContent.replace(/\u00a0/g, ' ').trimEnd()).join('\n').trimEnd());
}

/** The terminal's text as screen reader mode gives it to assistive technology. */
function accessibleText(page) {
  return screen(page, '.xterm-accessibility-tree > div');
}

async function waitFor(what, test) {
  const until = Date.now() + patience;
  let last;
  for (;;) {
    last = await test();
    if (last.ok) return last.value;
    if (Date.now() > until) throw new Error(`${what}; it shows:\n${last.shown}`);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

function waitForScreen(page, expected, check = (shown) => shown === expected) {
  return waitFor(`the terminal should show:\n${expected}`, async () => {
    const shown = await screen(page);
    return { ok: check(shown), value: shown, shown };
  });
}

function waitForExit(page) {
  return waitFor('the run should have ended', async () => {
    const code = await page.$eval('#status', (status) => status.dataset.exitStatus);
    return { ok: code !== undefined, value: Number(code), shown: await screen(page) };
  });
}

async function typeLine(page, text) {
  await page.keyboard.type(text);
  await page.keyboard.press('Enter');
}

/** A paste into the terminal, as the browser gives one: lines end in LF. */
async function paste(page, text) {
  await page.$eval('.xterm-helper-textarea', (area, pasted) => {
    const data = new DataTransfer();
    data.setData('text/plain', pasted);
    const event = new ClipboardEvent('paste', { clipboardData: data, bubbles: true });
    // Firefox gives a page-made paste event no data: there the text goes the same way in through
    // xterm.js's own paste().
    if (event.clipboardData?.getData('text/plain') !== pasted) {
      terminal.paste(pasted);  // eslint-disable-line no-undef
    } else {
      area.dispatchEvent(event);
    }
  }, text);
}

async function pressControl(page, key) {
  await page.keyboard.down('Control');
  await page.keyboard.press(key);
  await page.keyboard.up('Control');
}

async function download(page, which) {
  const name = (await page.$eval('#program', (picker) => picker.value)) +
    (which === 'stdout' ? '.out' : '.err');
  return page.download(`#save-${which}`, name);
}

function fail(message) {
  throw new Error(message);
}

/** The report of a golden .err, its placeholders filled, as a pattern of the whole text. */
function reportPattern(errFile, program) {
  const escape = (text) => text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
  const pattern = escape(fs.readFileSync(errFile, 'latin1'))
    .replace('@PROGRAM@', escape(`${program}.js`))
    .replace('@ADDRESS@', '[0-9A-F]{8}');
  return new RegExp(`^${pattern}$`);
}

/** Standard output and error of the run on the page equal to a golden case's, exit status too. */
async function expectGolden(page, goldenCase) {
  const [program] = goldenCase.split('/');
  const golden = path.join(testsDir, 'golden', goldenCase);
  const code = await waitForExit(page);
  const hasErr = fs.existsSync(`${golden}.err`);
  if (code !== (hasErr ? 1 : 0)) fail(`${goldenCase}: exit status ${code}`);
  const stdout = await download(page, 'stdout');
  if (!stdout.equals(fs.readFileSync(`${golden}.out`))) {
    fail(`${goldenCase}: standard output differs:\n${stdout.toString('hex')}`);
  }
  const stderr = (await download(page, 'stderr')).toString('latin1');
  if (hasErr ? !reportPattern(`${golden}.err`, program).test(stderr) : stderr !== '') {
    fail(`${goldenCase}: standard error differs:\n${stderr}`);
  }
  const errors = await page.pageErrors();
  if (errors.length) fail(`errors on the page: ${errors.join('; ')}`);
  return stderr;
}

/** The answers of a golden case, one line each, its last line end left out when it has none. */
function answers(goldenCase) {
  const text = fs.readFileSync(path.join(testsDir, 'golden', `${goldenCase}.in`), 'latin1');
  return text.split('\n').slice(0, text.endsWith('\n') ? -1 : undefined);
}

/** The report that a golden case's run gives under Node, from the page's script of the program. */
function reportUnderNode(goldenCase) {
  const [program] = goldenCase.split('/');
  try {
    execFileSync(process.execPath, [path.join(__dirname, 'run-program.js'), '--stdout=file',
      path.join(pageDir, `${program}.js`)],
    { input: fs.readFileSync(path.join(testsDir, 'golden', `${goldenCase}.in`)), stdio: 'pipe' });
  } catch (error) {
    return error.stderr.toString('latin1');
  }
  return '';
}

/** The text as it would be were it not wrapped: with no white space at all. */
const unwrapped = (text) => text.replace(/\s+/g, '');

/** axe-core's findings of WCAG 2.1 A and AA on the page, one line each. */
async function accessibilityFindings(page) {
  const axe = fs.readFileSync(require.resolve('axe-core/axe.min.js'), 'utf8');
  // A function made of the source, so that every engine's page object takes it as a function.
  await page.evaluate(new Function(`${axe}\nreturn true;`));
  return page.evaluate(async () => {
    const tags = ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa'];
    const results = await window.axe.run(document, { runOnly: { type: 'tag', values: tags } });
    return results.violations.map((violation) =>
      `${violation.id}: ${violation.nodes.map((node) => node.target.join(' ')).join(', ')}`);
  });
}

/** What shows that the page fits the width of its window: nothing, if it does. */
function overflow(page) {
  return page.evaluate(() => {
    const found = [];
    const width = document.documentElement.clientWidth;
    if (document.documentElement.scrollWidth > width) {
      found.push(`the document is ${document.documentElement.scrollWidth} px wide in ${width}`);
    }
    const box = document.getElementById('terminal').getBoundingClientRect();
    const screenBox = document.querySelector('.xterm-screen').getBoundingClientRect();
    if (screenBox.right > box.right || box.right > width) {
      found.push(`the terminal's text ends at ${screenBox.right} px, its box at ${box.right}`);
    }
    return found;
  });
}

const cases = {
  async session(program) {
    const session = fs.readFileSync(path.join(testsDir, 'sessions', `${program}.txt`), 'utf8');
    if (!fs.readFileSync(readme, 'utf8').includes(session)) {
      fail(`${readme} does not show the session of ${program}`);
    }
    await withBrowser(async (browser, work) => {
      const page = await openPage(browser, work, `?program=${program}`);
      const lines = session.replace(/\n$/, '').split('\n');
      let shown = '';
      for (const line of lines) {
        // A question: the answer directly after the last colon (a result begins with a blank).
        const answer = line.slice(line.lastIndexOf(':') + 1);
        if (line.includes(':') && answer !== '' && !answer.startsWith(' ')) {
          const question = shown + line.slice(0, line.length - answer.length);
          await waitForScreen(page, question);
          await typeLine(page, answer);
        }
        shown += `${line}\n`;
      }
      await waitForScreen(page, shown.trimEnd());
      await waitFor('the accessibility tree should hold the session', async () => {
        const text = await accessibleText(page);
        return { ok: text === shown.trimEnd(), shown: text };
      });
      if (screenshot && program === 'palinum') {
        await (await page.$('main')).screenshot({ path: screenshot });
      }
      await page.keyboard.press('Enter');
      const code = await waitForExit(page);
      if (code !== 0) fail(`exit status ${code} after Enter`);
      const status = await page.$eval('#status', (element) => element.textContent);
      if (!status.includes('0')) fail(`the status under the terminal says: ${status}`);
    });
  },

  async failure() {
    const goldenCase = 'palinum/not_a_number_in_entry';
    await withBrowser(async (browser, work) => {
      const page = await openPage(browser, work, '?program=palinum');
      for (const answer of answers(goldenCase)) {
        await page.keyboard.type('q');
        await page.keyboard.press('Backspace');
        await typeLine(page, answer);
      }
      const report = await expectGolden(page, goldenCase);
      const underNode = reportUnderNode(goldenCase);
      if (report !== underNode) fail(`the report differs from Node's:\n${report}\n${underNode}`);
      console.log(`${engine} failure: ${/ at ([0-9A-F]{8})\./.exec(report)?.[1]}, as under Node`);
      const reportLines = report.replace(/\r\n$/, '').split('\r\n').join('\n').trimEnd();
      await waitForScreen(page, reportLines, (shown) => shown.endsWith(reportLines));
      const link = await page.$eval('#link', (anchor) => anchor.href);
      const again = await openPage(browser, work, new URL(link).search);
      await expectGolden(again, goldenCase);
    });
  },

  async 'end-of-input'() {
    await withBrowser(async (browser, work) => {
      const palinum = await openPage(browser, work, '?program=palinum');
      await waitForScreen(palinum, 'Выбор:', (shown) => shown.endsWith('Выбор:'));
      await paste(palinum, `${answers('palinum/input_ends_in_entry').join('\n')}\n`);
      await pressControl(palinum, 'z');
      await expectGolden(palinum, 'palinum/input_ends_in_entry');
      const ascsort = await openPage(browser, work, '?program=ascsort');
      for (const answer of answers('ascsort/input_ends_in_menu')) await typeLine(ascsort, answer);
      await pressControl(ascsort, 'd');
      await expectGolden(ascsort, 'ascsort/input_ends_in_menu');
    });
  },

  async link() {
    await withBrowser(async (browser, work) => {
      const page = await openPage(browser, work, '?program=palinum&input=2%0A%0A');
      await expectGolden(page, 'palinum/generated');
      await page.focus('.xterm-helper-textarea');
      await page.keyboard.press('Tab');
      const focused = await page.evaluate(() => document.activeElement.id);
      if (focused !== 'link') fail(`Tab from the terminal went to '${focused}', not to the link`);

      await page.evaluate(() => { window.notReloaded = true; });
      await page.focus('#program');
      await page.keyboard.press('ArrowDown');  // from palinum, the last, up to ascsort
      await page.keyboard.press('ArrowUp');
      await page.keyboard.press('Tab');
      await page.keyboard.press('Enter');
      await waitForScreen(page, 'Выбор:', (shown) => shown.endsWith('Выбор:'));
      await typeLine(page, '2');
      await typeLine(page, '');
      await expectGolden(page, 'ascsort/generated');
      if (!await page.evaluate(() => window.notReloaded)) fail('the page was loaded again');
    });
  },

  async phone() {
    const goldenCase = 'palinum/not_a_number_in_entry';
    await withBrowser(async (browser, work) => {
      const page = await openPage(browser, work, '?program=palinum', phone);
      await waitForScreen(page, 'Выбор:', (shown) => shown.endsWith('Выбор:'));
      const columns = await page.evaluate(() => terminal.cols);  // eslint-disable-line no-undef
      if (columns >= 80) fail(`${columns} columns at a phone's width`);
      await page.evaluate(() => document.activeElement.blur());
      await page.tap('#terminal');
      const focused = await page.evaluate(() => document.activeElement.className);
      if (!focused.includes('xterm-helper-textarea')) fail(`a tap gave the focus to '${focused}'`);
      for (const answer of answers(goldenCase)) await typeLine(page, answer);
      const report = await expectGolden(page, goldenCase);
      await waitForScreen(page, report, (shown) => unwrapped(shown).endsWith(unwrapped(report)));
      const found = await overflow(page);
      if (found.length) fail(found.join('; '));
    });
  },

  async accessibility() {
    await withBrowser(async (browser, work) => {
      for (const viewport of [desk, phone]) {
        const page = await openPage(browser, work, '?program=palinum', viewport);
        await waitForScreen(page, 'Выбор:', (shown) => shown.endsWith('Выбор:'));
        const before = await accessibilityFindings(page);
        for (const answer of answers('palinum/not_a_number_in_entry')) {
          await typeLine(page, answer);
        }
        await waitForExit(page);
        const after = await accessibilityFindings(page);
        const findings = [...before.map((line) => `before the run: ${line}`),
          ...after.map((line) => `after it: ${line}`), ...await overflow(page)];
        if (findings.length) fail(`at ${viewport.width} px, ${findings.join('; ')}`);
      }
    });
  },
};

async function main() {
  if (!engines.includes(engine) || !pageDir || !testsDir || !readme) {
    console.error('usage: browser-test.js chromium|firefox|webkit <page dir> <tests dir> <README>' +
      ' [--screenshot=<png>] [<case>...]');
    return 2;
  }
  const all = Object.keys(cases).flatMap((kind) => (kind === 'session'
    ? ['oddfirst', 'ascsort', 'palinum'].map((program) => `session.${program}`) : [kind]));
  const names = chosen.length ? chosen : all;
  const unknown = names.filter((name) => !all.includes(name));
  if (unknown.length) {
    console.error(`browser-test.js: no case ${unknown.join(', ')}; the cases: ${all.join(' ')}`);
    return 2;
  }
  let failed = 0;
  await withEngine(engine, async (browser, work) => {
    shared = { browser, work };
    console.log(`browser-test.js: ${await browser.version()}`);
    for (const name of names) {
      const [kind, program] = name.split('.');
      const started = Date.now();
      try {
        await cases[kind](program);
        console.log(`${engine} ${name}: passed (${((Date.now() - started) / 1000).toFixed(1)} s)`);
      } catch (error) {
        console.error(`${engine} ${name}: FAILED: ${error.message}`);
        failed += 1;
      }
    }
  });
  return failed ? 1 : 0;
}

main().then((code) => { process.exitCode = code; }, (error) => {
  console.error(`browser-test.js: ${error.stack}`);
  process.exitCode = 1;
});
