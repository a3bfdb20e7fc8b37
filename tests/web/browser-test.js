#!/usr/bin/env node
// SPDX-License-Identifier: MIT
// The page in headless Chromium, opened from disk, typed at key by key as a person would.
//
//   node tests/web/browser-test.js <case> <page dir> <tests dir> <README> [<screenshot>]
//
// Cases:
//   session.<program>  types the README's session of the program (tests/sessions/<program>.txt,
//                      read as tests/terminal-session reads it); the terminal must show it word
//                      for word, then Enter ends the program with exit status 0. session.palinum
//                      takes the README's screenshot when one is named.
//   failure            types the answers of a golden case that ends in the failure report, each
//                      after a slip taken back with Backspace; the report is on the screen, the
//                      exit status 1, and the downloads of standard output and error are the
//                      golden bytes. The page's link to the run then replays it in a new page, to
//                      the same bytes.
//   end-of-input       palinum's first four answers pasted at once, then Ctrl+Z; Ctrl+D at
//                      ascsort's menu: the input ends there, with the golden case's bytes and exit
//                      status.
//   link               index.html?program=palinum&input=2%0A%0A, a link as the README shows one,
//                      runs the generated palinum to its end; Tab then takes the keyboard out of
//                      the terminal to the page's next control. Then ascsort, picked and started
//                      from the keyboard without a reload, runs to its end as well.
//
// The terminal's text is read from xterm.js's accessibility tree (screen reader mode), which
// follows the screen within a second.
'use strict';
const fs = require('fs');
const path = require('path');
const { pathToFileURL } = require('url');
const { withChromium } = require('./chromium.js');

const [caseName, pageDir, testsDir, readme, screenshot] = process.argv.slice(2);
const patience = 15000;

/** A fresh Chromium, its profile and downloads in a temporary folder of their own. */
function withBrowser(body) {
  return withChromium(process.env.CHROMIUM || '/usr/bin/chromium', body);
}

async function openPage(browser, work, query) {
  const page = await browser.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  page.errors = errors;
  const downloads = path.join(work, `downloads-${Date.now()}`);
  fs.mkdirSync(downloads);
  page.downloads = downloads;
  const session = await page.createCDPSession();
  await session.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });
  await page.setViewport({ width: 1000, height: 760 });
  const url = new URL(pathToFileURL(path.join(pageDir, 'index.html')));
  url.search = query;
  await page.goto(url.href);
  return page;
}

/** The terminal's text: its rows, blanks at their ends and empty rows at the end left out. */
function screen(page) {
  return page.$$eval('.xterm-accessibility-tree > div', (rows) =>
    rows.map((row) => row.textContent.replace(/\u00a0/g, ' ').trimEnd()).join('\n').trimEnd());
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
    area.dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true }));
  }, text);
}

async function pressControl(page, key) {
  await page.keyboard.down('Control');
  await page.keyboard.press(key);
  await page.keyboard.up('Control');
}

async function download(page, which) {
  await page.click(`#save-${which}`);
  const name = (await page.$eval('#program', (picker) => picker.value)) +
    (which === 'stdout' ? '.out' : '.err');
  const file = path.join(page.downloads, name);
  await waitFor(`${name} should be downloaded`, async () =>
    ({ ok: fs.existsSync(file), shown: fs.readdirSync(page.downloads).join(' ') }));
  const bytes = fs.readFileSync(file);
  fs.rmSync(file);
  return bytes;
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
  if (page.errors.length) fail(`errors on the page: ${page.errors.join('; ')}`);
  return stderr;
}

/** The answers of a golden case, one line each, its last line end left out when it has none. */
function answers(goldenCase) {
  const text = fs.readFileSync(path.join(testsDir, 'golden', `${goldenCase}.in`), 'latin1');
  return text.split('\n').slice(0, text.endsWith('\n') ? -1 : undefined);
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
      if (screenshot) await page.screenshot({ path: screenshot });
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
};

const [kind, program] = caseName.split('.');
if (!cases[kind]) {
  console.error(`browser-test.js: no case ${caseName}`);
  process.exit(2);
}
cases[kind](program).then(
  () => console.log(`browser-test.js: ${caseName} passed`),
  (error) => {
    console.error(`browser-test.js: ${caseName} failed: ${error.message}`);
    process.exitCode = 1;
  });
