#!/usr/bin/env node
// SPDX-License-Identifier: MIT
// The page in headless Chromium, opened from disk, typed at key by key as a person would.
//
//   node tests/web/browser-test.js <case> <page dir> <tests dir> <README> [<screenshot>]
//
// Each case is a function of open(query[, page dir, script at the document's start]), which opens
// the page in a new tab and gives puppeteer's Page; the page is driven only through standard DOM
// events and page.keyboard.
//
// Cases:
//   session.<program>  types the README's session of the program (tests/sessions/<program>.txt,
//                      read as tests/terminal-session reads it); the terminal must show it word
//                      for word, the status telling the wait for each answer and for the last
//                      Enter, which ends the program with exit status 0. session.palinum takes
//                      the README's screenshot when one is named.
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
//   replay.<program>   the README's session of the program opened as a link of its answers: the
//                      terminal shows the README's text, each answer after its question.
//   control-bytes      a link with TAB, NUL and form feed in palinum's answers: the program reads
//                      12, 1 and 5, the echo shows them, and the page's link gives the same input.
//   editing            Left, Right, Home, End, Delete, Backspace, Escape, Insert, Up and Down in
//                      palinum's answers, and Tab out of the terminal and back in mid-line.
//   clipboard          Ctrl+V types nothing and the paste that the browser then gives is typed;
//                      Ctrl+C copies the selection, and with none does nothing.
//   states             the status line through a run (waiting for input, for the last Enter,
//                      ended), an unknown program, a script that is not there, an exception in
//                      a run; the focus and the file after a download.
//   large              a 1 MB link and a 1 MB paste of 349,000 lines run to their end; the times
//                      of the first echo and of the end are printed (figures, not checked), and
//                      the link is replaced by the input as a download.
//
// The terminal's text is read from xterm.js's accessibility tree (screen reader mode), which
// follows the screen within a second.
'use strict';
const { execFileSync } = require('child_process');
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

async function openPage(browser, work, query, from = pageDir, atStart = null) {
  const page = await browser.newPage();
  if (atStart) await page.evaluateOnNewDocument(atStart);
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  page.errors = errors;
  const downloads = path.join(work, `downloads-${Date.now()}`);
  fs.mkdirSync(downloads);
  page.downloads = downloads;
  const session = await page.createCDPSession();
  await session.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });
  await page.setViewport({ width: 1000, height: 760 });
  const url = new URL(pathToFileURL(path.join(from, 'index.html')));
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

async function download(page, which, extension = which === 'stdout' ? 'out' : 'err') {
  await page.click(`#save-${which}`);
  const name = `${await page.$eval('#status', (status) => status.dataset.program)}.${extension}`;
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

/** Whether a report matches a golden .err, as tests/report_matches.cmake matches every one. */
function reportMatches(report, golden, program, work) {
  const file = path.join(work, 'report.err');
  fs.writeFileSync(file, report, 'latin1');
  try {
    execFileSync(process.env.CMAKE || 'cmake', [`-DREPORT=${file}`, `-DCASE=${golden}`,
      `-DPROGRAM=${program}.js`, '-P', path.join(testsDir, 'report_matches.cmake')],
    { stdio: 'pipe' });
    return true;
  } catch {
    return false;
  }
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
  if (hasErr ? !reportMatches(stderr, golden, program, page.downloads) : stderr !== '') {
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

/** A README session: its text, and each answer with the screen that must show before it. */
function readSession(program) {
  const text = fs.readFileSync(path.join(testsDir, 'sessions', `${program}.txt`), 'utf8');
  if (!fs.readFileSync(readme, 'utf8').includes(text)) {
    fail(`${readme} does not show the session of ${program}`);
  }
  const answers = [];
  let shown = '';
  for (const line of text.replace(/\n$/, '').split('\n')) {
    // A question: the answer directly after the last colon (a result begins with a blank).
    const answer = line.slice(line.lastIndexOf(':') + 1);
    if (line.includes(':') && answer !== '' && !answer.startsWith(' ')) {
      answers.push({ question: shown + line.slice(0, line.length - answer.length), answer });
    }
    shown += `${line}\n`;
  }
  return { shown: shown.trimEnd(), answers };
}

function state(page) {
  return page.$eval('#status', (status) => status.dataset.state);
}

async function waitForState(page, expected) {
  await waitFor(`the status should be ${expected}`, async () => {
    const now = await state(page);
    const text = await page.$eval('#status', (status) => status.textContent);
    return { ok: now === expected, shown: `${now}: ${text}` };
  });
}

/** The last Enter of a session, which ends the program with exit status 0. */
async function endSession(page) {
  await waitForState(page, 'waiting-enter');
  await page.keyboard.press('Enter');
  const code = await waitForExit(page);
  if (code !== 0) fail(`exit status ${code} after Enter`);
  const status = await page.$eval('#status', (element) => element.textContent);
  if (!status.includes('0')) fail(`the status under the terminal says: ${status}`);
}

/** The rows of palinum's array as it shows them after its ten answers. */
function waitForArray(page, row) {
  return waitForScreen(page, row, (shown) => shown.includes(`Введенный массив:\n${row}\n`));
}

/** Puts a text on the page's copy events, to see what Ctrl+C copied. */
function watchCopies(page) {
  return page.evaluate(() => {
    window.copied = [];
    document.addEventListener('copy', (event) => {
      window.copied.push(event.clipboardData.getData('text/plain'));
    });
  });
}

const cases = {
  async session(open, program) {
    const { shown, answers } = readSession(program);
    const page = await open(`?program=${program}`);
    for (const { question, answer } of answers) {
      await waitForScreen(page, question);
      await waitForState(page, 'waiting');
      await typeLine(page, answer);
    }
    await waitForScreen(page, shown);
    if (screenshot) await page.screenshot({ path: screenshot });
    await endSession(page);
  },

  async replay(open, program) {
    const { shown, answers } = readSession(program);
    const input = `${answers.map(({ answer }) => `${answer}\n`).join('')}`;
    const page = await open(`?program=${program}&input=${encodeURIComponent(input)}`);
    await waitForScreen(page, shown);
    await endSession(page);
  },

  async failure(open) {
    const goldenCase = 'palinum/not_a_number_in_entry';
    const page = await open('?program=palinum');
    for (const answer of answers(goldenCase)) {
      await page.keyboard.type('q');
      await page.keyboard.press('Backspace');
      await typeLine(page, answer);
    }
    const report = await expectGolden(page, goldenCase);
    const reportLines = report.replace(/\r\n$/, '').split('\r\n').join('\n').trimEnd();
    await waitForScreen(page, reportLines, (shown) => shown.endsWith(reportLines));
    const link = await page.$eval('#link', (anchor) => anchor.href);
    const again = await open(new URL(link).search);
    await expectGolden(again, goldenCase);
  },

  async 'end-of-input'(open) {
    const palinum = await open('?program=palinum');
    await waitForScreen(palinum, 'Выбор:', (shown) => shown.endsWith('Выбор:'));
    await paste(palinum, `${answers('palinum/input_ends_in_entry').join('\n')}\n`);
    await pressControl(palinum, 'z');
    await expectGolden(palinum, 'palinum/input_ends_in_entry');
    const ascsort = await open('?program=ascsort');
    for (const answer of answers('ascsort/input_ends_in_menu')) await typeLine(ascsort, answer);
    await pressControl(ascsort, 'd');
    await expectGolden(ascsort, 'ascsort/input_ends_in_menu');
  },

  async link(open) {
    const page = await open('?program=palinum&input=2%0A%0A');
    await expectGolden(page, 'palinum/generated');
    await page.focus('.xterm-helper-textarea');
    await page.keyboard.press('Tab');
    const focused = await page.evaluate(() => document.activeElement.id);
    if (focused !== 'link') fail(`Tab from the terminal went to '${focused}', not to the link`);

    await page.evaluate(() => { window.notReloaded = true; });
    await page.focus('#program');
    await page.keyboard.press('ArrowDown');  // palinum is the last: it stays
    await page.keyboard.press('ArrowUp');  // up to ascsort
    await page.keyboard.press('Tab');
    await page.keyboard.press('Enter');
    await waitForScreen(page, 'Выбор:', (shown) => shown.endsWith('Выбор:'));
    await typeLine(page, '2');
    await typeLine(page, '');
    await expectGolden(page, 'ascsort/generated');
    if (!await page.evaluate(() => window.notReloaded)) fail('the page was loaded again');
  },
  async 'control-bytes'(open) {
    const input = '1\n12\t34\n1\x002\n5\x0c6\n7\n8\n9\n10\n11\n12\n13\n';
    const page = await open(`?program=palinum&input=${encodeURIComponent(input)}`);
    await waitForArray(page, ' 12 1 5 7 8 9 10 11 12 13');
    const shown = await screen(page);
    for (const echo of ['1-й элемент массива:12  34', '2-й элемент массива:1^@2',
      '3-й элемент массива:5^L6']) {
      if (!shown.includes(`${echo}\n`)) fail(`the echo ${echo} is not on the screen:\n${shown}`);
    }
    const link = await page.$eval('#link', (anchor) => anchor.href);
    if (new URL(link).searchParams.get('input') !== input) fail(`the page's link is ${link}`);
  },

  async editing(open) {
    const page = await open('?program=palinum');
    await waitForScreen(page, 'Выбор:', (shown) => shown.endsWith('Выбор:'));
    await typeLine(page, '1');
    const keys = [
      ['1', '2', 'ArrowLeft', '9'],  // 192
      ['ArrowUp'],  // 192 again
      ['3', '4', '5', 'Home', '-'],  // -345
      ['7', '7', 'Home', 'Delete', 'Escape', '4', '4'],  // 44
      ['1', '2', '3', 'Home', 'Insert', '9', 'Insert', '8'],  // 9823
      ['ArrowUp', 'ArrowUp', 'ArrowUp', 'ArrowDown', 'End', '0'],  // 440
      ['5', '6', 'ArrowLeft', 'ArrowLeft', 'ArrowRight', '0', 'Backspace', '1'],  // 516
      ['1', 'Tab'],  // Tab leaves the terminal: the line is 1 when the keys come back
      ['2'],  // 12
      ['$', 'F', 'F', 'F1'],  // $FF, F1 doing nothing
      ['8'],
    ];
    for (const line of keys) {
      for (const key of line) await page.keyboard.press(key);
      if (line.includes('Tab')) {
        await page.focus('.xterm-helper-textarea');
        continue;
      }
      await page.keyboard.press('Enter');
    }
    await waitForArray(page, ' 192 192 -345 44 9823 440 516 12 255 8');
  },

  async clipboard(open) {
    const page = await open('?program=palinum');
    await waitForScreen(page, 'Выбор:', (shown) => shown.endsWith('Выбор:'));
    await watchCopies(page);
    await typeLine(page, '1');
    await waitForScreen(page, '', (shown) => shown.endsWith('1-й элемент массива:'));
    await pressControl(page, 'c');
    await pressControl(page, 'v');
    await paste(page, '12\t34\n');
    await waitForScreen(page, '', (shown) =>
      shown.endsWith('Выбор:1\n1-й элемент массива:12  34\n2-й элемент массива:'));
    if ((await page.evaluate(() => window.copied)).length !== 0) fail('Ctrl+C copied nothing');
    await page.evaluate('terminal.select(0, 0, 10)');
    await pressControl(page, 'c');
    const copied = await page.evaluate(() => window.copied);
    if (copied.join() !== 'Выберите с') fail(`Ctrl+C copied ${JSON.stringify(copied)}`);
    await typeLine(page, '7');
    await waitForScreen(page, '', (shown) =>
      shown.endsWith('2-й элемент массива:7\n3-й элемент массива:'));
  },

  async states(open, _, work) {
    const unknown = await open('?program=Palinum&input=2%0A');
    await waitForState(unknown, 'unknown');
    const said = await unknown.$eval('#status', (status) => status.textContent);
    if (!['Palinum', 'oddfirst', 'ascsort', 'palinum'].every((name) => said.includes(name))) {
      fail(`an unknown program's status says: ${said}`);
    }
    if (await screen(unknown) !== '') fail('a program started for an unknown name');

    // A page whose palinum.js is missing: the run fails, takes no keys, and Run starts anew.
    const copy = path.join(work, 'page');
    fs.cpSync(pageDir, copy, { recursive: true });
    fs.rmSync(path.join(copy, 'palinum.js'));
    const missing = await open('?program=palinum&input=2%0A', copy);
    await waitForState(missing, 'failed');
    const linkBefore = await missing.$eval('#link', (anchor) => anchor.href);
    await missing.focus('.xterm-helper-textarea');
    await typeLine(missing, '5');
    if (await screen(missing) !== '' ||
      await missing.$eval('#link', (anchor) => anchor.href) !== linkBefore) {
      fail('a run whose script is missing took keys');
    }
    fs.copyFileSync(path.join(pageDir, 'palinum.js'), path.join(copy, 'palinum.js'));
    await missing.click('#choose button');
    await waitForState(missing, 'waiting');

    // An exception in the run resumed after a read ends it on the status line.
    const page = await open('?program=palinum');
    await waitForState(page, 'waiting');
    await page.evaluate('screenDecoder.decode = () => { throw new Error("no screen"); }');
    await typeLine(page, '2');
    await waitForState(page, 'failed');
    const failed = await page.$eval('#status', (status) => status.textContent);
    if (!failed.includes('no screen')) fail(`the status after an exception says: ${failed}`);

    // After a download the keys go to the terminal, and the files are the run's on screen even
    // with another program chosen.
    const run = await open('?program=ascsort&input=2%0A');
    await waitForState(run, 'waiting-enter');
    await run.select('#program', 'oddfirst');
    const stdout = await download(run, 'stdout');
    const golden = fs.readFileSync(path.join(testsDir, 'golden', 'ascsort', 'generated.out'));
    if (!golden.subarray(0, stdout.length).equals(stdout) || stdout.length < 100) {
      fail(`the download is not ascsort's output: ${stdout.length} bytes`);
    }
    const focused = await run.evaluate(() => document.activeElement.className);
    if (!focused.includes('xterm-helper-textarea')) fail(`the focus is on ${focused}`);
    await run.keyboard.press('Enter');
    await expectGolden(run, 'ascsort/generated');
  },

  async large(open) {
    const figures = [];
    // The times, from the navigation's start, of what the page showed (the rows drawn on the
    // screen), looked at every frame from the document's start on: the start of the page's own
    // script (the status line's first state), the link's first echo, the first change of the
    // screen after a paste, and the end of the run.
    const watch = () => {
      const seen = {};
      window.seen = seen;
      const look = () => {
        const rows = document.querySelector('.xterm-rows');
        const text = rows ? rows.textContent : '';
        const status = document.getElementById('status');
        const now = performance.now();
        if (!seen.sevens && text.includes('7777777777')) seen.sevens = now;
        if (seen.pasted && !seen.changed && text !== seen.before) seen.changed = now;
        if (!seen.end && status && status.dataset.exitStatus) seen.end = now;
        if (!seen.started && status && status.dataset.state) seen.started = now;
        requestAnimationFrame(look);
      };
      look();
    };
    const times = async (page, what) => {
      await waitFor(`the end of the ${what}`, async () =>
        ({ ok: await page.evaluate(() => window.seen.end !== undefined),
          shown: await screen(page) }));
      return page.evaluate(() => window.seen);
    };
    const ms = (time) => (time === undefined ? 'never' : `${Math.round(time)} ms`);

    const digits = '7'.repeat(1000000);
    const page = await open(`?program=palinum&input=1%0A${digits}%0A%0A`, pageDir, watch);
    const link = await times(page, 'run of a 1 MB link');
    figures.push(`1 MB link, one line: the page's script from ${ms(link.started)}, first echo ` +
      `${ms(link.sevens)}, end ${ms(link.end)} after the navigation's start`);
    if (!link.sevens) fail(`the echo of a 1 MB link is not on the screen:\n${await screen(page)}`);
    const linkShown = await page.$eval('#link', (anchor) => !anchor.hidden);
    const noteShown = await page.$eval('#link-note', (note) => !note.hidden);
    if (linkShown || !noteShown) fail('a 1 MB input is offered as a link');
    const input = await download(page, 'input', 'in');
    if (input.toString('latin1') !== `1\n${digits}\n\n`) {
      fail(`the input downloaded is ${input.length} bytes`);
    }

    const pasted = await open('?program=palinum', pageDir, watch);
    await waitForState(pasted, 'waiting');
    await pasted.evaluate(() => {
      window.seen.before = document.querySelector('.xterm-rows').textContent;
      window.seen.pasted = performance.now();
    });
    await paste(pasted, `${'  \n'.repeat(349000)}2\n\n`);
    const lines = await times(pasted, 'paste of 349,000 lines');
    figures.push(`1 MB paste, 349,000 lines: first echo ${ms(lines.changed - lines.pasted)}, ` +
      `end ${ms(lines.end - lines.pasted)} after the paste`);
    await expectGolden(pasted, 'palinum/generated');
    for (const figure of figures) console.log(`browser-test.js: ${figure}`);
  },
};

const [kind, program] = caseName.split('.');
if (!cases[kind]) {
  console.error(`browser-test.js: no case ${caseName}`);
  process.exit(2);
}
withBrowser((browser, work) => cases[kind](
  (query, from, atStart) => openPage(browser, work, query, from, atStart), program, work)).then(
  () => console.log(`browser-test.js: ${caseName} passed`),
  (error) => {
    console.error(`browser-test.js: ${caseName} failed: ${error.message}`);
    process.exitCode = 1;
  });
