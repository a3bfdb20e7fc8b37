#!/usr/bin/env node
// SPDX-License-Identifier: MIT
// The page in a browser engine (see browsers.js), opened from disk, typed at key by key as a person
// would. Every case runs in one browser of the engine, each in a page of its own, at a desk's
// width (1280 x 800) unless it says otherwise (the layout case in Firefox and WebKit, and the
// JavaScript off of the policy case, in a browser of their own); the pages are driven only
// through standard DOM events, the page object's keyboard and the X server's keys.
//
//   node tests/web/browser-test.js <engine> <page dir> <tests dir> <README> [--screenshot=<png>]
//     [<case>...]
//
// engine is chromium, firefox or webkit; with no case named, all of them run, in order.
//
// Cases:
//   session.<program>  types the README's session of the program (tests/sessions/<program>.txt,
//                      read as tests/terminal-session reads it); the terminal must show it word
//                      for word, the status telling the wait for each answer and for the last
//                      Enter, which ends the program with exit status 0. session.palinum takes
//                      the README's screenshot when one is named.
//   replay.<program>   the README's session of the program opened as a link of its answers: the
//                      terminal shows the README's text, each answer after its question.
//   paste              each README session's answers pasted at once at the program's first
//                      question: the terminal shows the README's text, each answer after its
//                      question, as typed (the answers are echoed as the program reads them).
//   failure            types the answers of a golden case that ends in the failure report, each
//                      after a slip taken back with Backspace; the report is on the screen, the
//                      exit status 1, and the downloads of standard output and error are the
//                      golden bytes, the report's address the one the same run gives under Node.
//                      The page's link to the run then replays it in a new page, to the same bytes.
//   check-sites        every golden case of check-sites.js run from a link of its input, the
//                      input ended by Ctrl+Z: exit status 1, and the report's address the one
//                      that the same run gives under Node, check for check.
//   end-of-input       palinum's first four answers pasted at once, then Ctrl+Z; Ctrl+D at
//                      ascsort's menu: the input ends there, with the golden case's bytes and exit
//                      status.
//   link               index.html?program=palinum&input=2%0A%0A, a link as the README shows one,
//                      runs the generated palinum to its end; Tab then takes the keyboard out of
//                      the terminal to the page's next control. Then ascsort, picked and started
//                      from the keyboard without a reload, runs to its end as well.
//   control-bytes      a link with TAB, NUL and form feed in palinum's answers: the program reads
//                      12, 1 and 5, the echo shows them, and the page's link gives the same input.
//   editing            Left, Right, Home, End, Delete, Backspace, Escape, Insert, Up and Down,
//                      Ctrl+Left and Ctrl+Right (a word), Alt+5 (nothing) in palinum's answers,
//                      and Tab out of the terminal and back in mid-line; Insert makes the cursor
//                      a block, and again a line under the cell.
//   terminal-input     the terminal's input: a ring around the terminal when it has the keyboard,
//                      its accessible name in Russian, and text that comes as an input event with
//                      no key (an emoji panel, dictation) typed.
//   address            the address bar follows the run's link, the line being typed included, and
//                      a reload replays the run to that line.
//   restart            Run pressed while a long link's run works: the new run's screen shows its
//                      menu alone, and nothing of the old run comes after it.
//   resize             a line that wraps at a desk's width typed, the cursor moved to the start of
//                      its second row and back to its end, the window made a phone's, the line
//                      edited, the window made a desk's again and the line edited again: each time
//                      the prompt and the line are drawn again at the terminal's new width, once,
//                      row for row, and the program reads the line as edited.
//   clipboard          Ctrl+V types nothing and the paste that the browser then gives is typed;
//                      Ctrl+C copies the selection, and with none does nothing.
//   layout             real keys of the Russian layout (key 'с' and 'м' at the places of C and V,
//                      trusted events: CDP's in Chromium, the X server's in Firefox and WebKit,
//                      each in a window of an Xvfb display with the layout us,ru): Ctrl+C and
//                      Ctrl+V copy the selection and paste it into the line, as do Ctrl+Insert
//                      and Shift+Insert, and Ctrl+Shift+C (the key taken from the browser, whose
//                      window stays as it was) and Ctrl+Shift+V (which pastes nothing in WebKit);
//                      with nothing selected Ctrl+C and Ctrl+Shift+C do nothing, no ^C typed.
//   shortcuts          a terminal's Ctrl+Shift+C copies the selection, the key taken from the
//                      browser, and Ctrl+Shift+V pastes it; Ctrl+Insert copies and Shift+Insert
//                      pastes (in WebKit, which does neither on WebDriver's keys, only in the
//                      layout case's).
//   middle-click       a middle click pastes the text last selected with the mouse (the primary
//                      selection), not the clipboard's: in Chromium, and in WebKit by the X
//                      server's click (xdotool), which gave the clipboard's text before; not in
//                      Firefox, which has no primary selection when headless.
//   cursor             the cursor blinks while the program waits for an answer, and stands still
//                      once it has ended.
//   preferences        in a browser of its own, told that its user wants reduced motion and forced
//                      colours (a high contrast theme): the cursor never blinks; the selection
//                      shows, in a colour of its own, and the text for screen readers stays
//                      transparent over the rows (not in WebKit, which has no forced colours).
//   states             the status line through a run (waiting for input, for the last Enter,
//                      ended), an unknown program (no downloads offered), a script that is not
//                      there, an exception in a run; the focus and the file after a download.
//   large              a 1 MB link and a 1 MB paste of 349,000 lines run to their end; the times
//                      of the first echo and of the end are printed (figures, not checked), and
//                      the link is replaced by the input as a download, and the live region says in
//                      Russian that there was too much to read out; a pasted line of 200,000
//                      digits turns screen reader mode off while it floods the screen and on again
//                      after, its view then the screen's, the keyboard still the terminal's.
//   phone              360 x 740, a phone's screen with touch (WebKitGTK's window is no narrower
//                      than about 450): the page does not scroll sideways, the terminal's columns
//                      fit its box, a tap on the terminal gives it the keyboard, and a failure's
//                      report, its long lines wrapped, is there in full.
//   policy             the page served from the loopback under a Content Security Policy:
//                      under default-src 'self'; script-src 'self' 'wasm-unsafe-eval', palinum's
//                      session, the page looking as from disk, nothing refused but xterm.js's own
//                      <style> elements; under script-src 'self' and script-src 'none', the
//                      status line saying why the page cannot run, nothing of it shown; in a
//                      browser with JavaScript off, <noscript>'s text and nothing of the script.
//   hidden             palinum's menu answered 200,000 times by a link, in a page shown and then
//                      in a hidden one: hidden, at most twice the time (and a second), and the
//                      same screen once the page shows again.
//   accessibility      axe-core's WCAG 2.1 A and AA rules find nothing on the page, before a run
//                      and after one ended in the failure report, at a desk's and a phone's width;
//                      at both, the page fits its window's width.
//
// The terminal's text is read from its rows on the screen as xterm.js draws them; the sessions
// also wait for the same text in xterm.js's accessibility tree (screen reader mode), which
// follows the screen within a second.
'use strict';
const { execFile, execFileSync } = require('child_process');
const fs = require('fs');
const http = require('http');
const path = require('path');
const { pathToFileURL } = require('url');
const { engines, withEngine } = require('./browsers.js');
const { sites, reportAddress } = require('./check-sites.js');
const { programScript } = require('./page-script.js');

const [engine, pageDir, testsDir, readme, ...rest] = process.argv.slice(2);
// The programs, as the build wrote them for the page.
// The build's list of programs, beside the page.
const programs = pageDir ? require(path.resolve(pageDir, '..', 'programs.js')).programs : [];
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

/**
 * A new page of the index.html in `from` (the page's build unless said) with the query, or at the
 * address `served` (a folder's, withPolicies); atStart, when given, is a function that runs in the
 * page before the page's own scripts.
 */
async function openPage(browser, work, query,
  { viewport = desk, from = pageDir, served, atStart } = {}) {
  const page = await browser.newPage();
  await page.setViewport(viewport);
  if (atStart) await page.evaluateOnNewDocument(atStart);
  const url = new URL(served ? `${served}/index.html` : pathToFileURL(path.join(from, 'index.html')));
  url.search = query;
  await page.goto(url.href);
  return page;
}

/**
 * Serves the page's folder on the loopback as a web host would, under each of the Content Security
 * Policies given by name, at http://127.0.0.1:<port>/<name>/: body(address) is given the address up
 * to the port. Nothing else is served.
 */
async function withPolicies(policies, body) {
  const types = { '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8' };
  const files = new Set(fs.readdirSync(pageDir));
  const server = http.createServer((request, response) => {
    const [, name, file] = /^\/([^/]+)\/([^/?]*)/.exec(request.url) ?? [];
    if (!Object.hasOwn(policies, name) || !files.has(file)) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { 'Content-Type': types[path.extname(file)] ?? 'text/plain',
      'Content-Security-Policy': policies[name] });
    response.end(fs.readFileSync(path.join(pageDir, file)));
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  try {
    return await body(`http://127.0.0.1:${server.address().port}`);
  } finally {
    server.closeAllConnections();
    server.close();
  }
}

/**
 * The terminal's text: its rows, blanks at their ends and empty rows at the end left out. Read in
 * one call of the page: a handle to each row would take Firefox a round trip each.
 */
function screen(page, rows = '.xterm-rows > div') {
  return page.evaluate((selector) => [...document.querySelectorAll(selector)]
    .map((row) => row.textContent.replace(/\u00a0/g, ' ').trimEnd()).join('\n').trimEnd(), rows);
}

/** The status line: its text, and its data (state, program, exitStatus). */
function status(page) {
  return page.evaluate(() => {
    const element = document.getElementById('status');
    return { text: element.textContent, ...element.dataset };
  });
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
    const code = (await status(page)).exitStatus;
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
    // Firefox gives a paste event made by a page no data: there the event carries it as a
    // property of its own, which the page reads the same way.
    if (event.clipboardData?.getData('text/plain') !== pasted) {
      Object.defineProperty(event, 'clipboardData', { value: data });
    }
    area.dispatchEvent(event);
  }, text);
}

/** A key, or a key with a modifier held: 'Control+ArrowLeft', 'Alt+5'. */
async function pressKey(page, key) {
  const [modifier, name] = key.includes('+') && key.length > 1 ? key.split('+') : [null, key];
  if (modifier) await page.keyboard.down(modifier);
  await page.keyboard.press(name);
  if (modifier) await page.keyboard.up(modifier);
}

async function pressControl(page, key) {
  await page.keyboard.down('Control');
  await page.keyboard.press(key);
  await page.keyboard.up('Control');
}

/** The bytes that a download button saves: the run's standard output, error, or input. */
async function download(page, which, extension = which === 'stdout' ? 'out' : 'err') {
  const name = `${(await status(page)).program}.cp866.${extension}`;
  return page.download(`#save-${which}`, name);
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
  if (hasErr ? !reportMatches(stderr, golden, program, shared.work) : stderr !== '') {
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

/** A README session: its text, and each answer with the screen that must show before it. */
function readSession(program) {
  const text = fs.readFileSync(path.join(testsDir, 'sessions', `${program}.txt`), 'utf8');
  if (!fs.readFileSync(readme, 'utf8').includes(text)) {
    fail(`${readme} does not show the session of ${program}`);
  }
  const found = [];
  let shown = '';
  for (const line of text.replace(/\n$/, '').split('\n')) {
    // A question: the answer directly after the last colon (a result begins with a blank).
    const answer = line.slice(line.lastIndexOf(':') + 1);
    if (line.includes(':') && answer !== '' && !answer.startsWith(' ')) {
      found.push({ question: shown + line.slice(0, line.length - answer.length), answer });
    }
    shown += `${line}\n`;
  }
  return { shown: shown.trimEnd(), answers: found };
}

async function waitForState(page, expected) {
  await waitFor(`the status should be ${expected}`, async () => {
    const { state, text } = await status(page);
    return { ok: state === expected, shown: `${state}: ${text}` };
  });
}

/** The last Enter of a session, which ends the program with exit status 0. */
async function endSession(page) {
  await waitForState(page, 'waiting-enter');
  await page.keyboard.press('Enter');
  const code = await waitForExit(page);
  if (code !== 0) fail(`exit status ${code} after Enter`);
  const { text } = await status(page);
  if (!text.includes('0')) fail(`the status under the terminal says: ${text}`);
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

/** Keeps every keydown that reaches the page, to see whether the page let the browser have it. */
function watchKeys(page) {
  return page.evaluate(() => {
    window.keydowns = [];
    window.addEventListener('keydown', (event) => window.keydowns.push(event), true);
  });
}

/**
 * The keydowns since watchKeys but the modifiers', each its key, its place (code), whether the page
 * took it from the browser (+, else -) and, if a script made it rather than the keyboard (not
 * isTrusted), '?': 'с KeyC-'.
 */
function keydowns(page) {
  return page.evaluate(() => window.keydowns.splice(0)
    .filter((event) => !['Control', 'Shift'].includes(event.key))
    .map((event) => `${event.key} ${event.code}${event.defaultPrevented ? '+' : '-'}` +
      `${event.isTrusted ? '' : '?'}`).join(' '));
}

/** The keydowns that reach the page by now, as keydowns() gives them, once there are `count`. */
async function waitForKeydowns(page, count) {
  let seen = [];
  await waitFor(`${count} keydowns should reach the page`, async () => {
    seen = seen.concat((await keydowns(page)).split(' ').filter(Boolean));
    return { ok: seen.length >= count, shown: seen.join(' ') };
  });
  return seen.join(' ');
}

// The Russian (ЙЦУКЕН) layout's keys that the cases press, by their X keysyms (xdotool's names), as
// Chromium's pressPlaced gives them: the character, the place (code) and the legacy keyCode.
const russianKeys = {
  Cyrillic_es: { key: 'с', code: 'KeyC', keyCode: 67 },
  Cyrillic_ES: { key: 'С', code: 'KeyC', keyCode: 67 },
  Cyrillic_em: { key: 'м', code: 'KeyV', keyCode: 86 },
  Cyrillic_EM: { key: 'М', code: 'KeyV', keyCode: 86 },
};

/**
 * A keyboard with the Russian layout for a page: press('ctrl+Cyrillic_es') is Ctrl+С as xdotool
 * names it. In Chromium the key is CDP's (pressPlaced), the other keys its keyboard's; elsewhere
 * every key is the X server's, in a browser started with the layout us,ru (withEngine's wishes),
 * xdotool choosing the group of the keysym as a person's key to change layouts does. First the
 * page takes the X server's focus by a click on its heading, and the terminal the keyboard.
 */
async function russianKeyboard(page) {
  const xNames = { Return: 'Enter', ctrl: 'Control', shift: 'Shift' };
  if (engine === 'chromium') {
    await page.focus('.xterm-helper-textarea');
    return async (chord) => {
      const names = chord.split('+');
      const key = names.pop();
      const modifiers = names.map((name) => xNames[name]);
      if (russianKeys[key]) {
        // Shift's letter is the capital (xdotool's shift+Cyrillic_es types Cyrillic_ES).
        const capital = key.replace(/[a-z]+$/, (letter) => letter.toUpperCase());
        await page.pressPlaced(russianKeys[modifiers.includes('Shift') ? capital : key], modifiers);
        return;
      }
      for (const modifier of modifiers) await page.keyboard.down(modifier);
      await page.keyboard.press(xNames[key] ?? key);
      for (const modifier of [...modifiers].reverse()) await page.keyboard.up(modifier);
    };
  }
  await page.clickHeading();
  await waitFor('the page should have the X server\'s focus', async () => {
    const focused = await page.evaluate(() => document.hasFocus());
    return { ok: focused, shown: `focused: ${focused}` };
  });
  await page.evaluate(() => window.pageParts.terminal.focus());
  return (chord) => page.xdotool('key', chord);
}

/**
 * Whether the terminal's cursor blinks: the page's option, and xterm.js's blinking cursor on the
 * screen (WebKitGTK in Xvfb has no focus, and xterm.js blinks only a focused terminal's cursor).
 */
function cursorBlinks(page) {
  return waitFor('the screen should show the cursor as its option says', async () => {
    const [option, shown, focused] = await page.evaluate(() => [
      window.pageParts.terminal.options.cursorBlink,
      document.querySelector('.xterm-cursor-blink') !== null, document.hasFocus()]);
    return { ok: !focused || shown === option, value: option,
      shown: `the option ${option}, a blinking cursor ${shown ? '' : 'not '}on the screen` };
  });
}

/** The report that a golden case's run gives under Node, from the page's script of the program. */
function reportUnderNode(goldenCase) {
  const [program] = goldenCase.split('/');
  try {
    execFileSync(process.execPath, [path.join(__dirname, 'run-program.js'), '--stdout=file',
      `--program=${program}`, path.join(pageDir, 'page.js')],
    { input: fs.readFileSync(path.join(testsDir, 'golden', `${goldenCase}.in`)), stdio: 'pipe' });
  } catch (error) {
    return error.stderr.toString('latin1');
  }
  return '';
}

/** The report's address that a golden case's run gives under Node, as a promise. */
function addressUnderNode(goldenCase) {
  const [program] = goldenCase.split('/');
  return new Promise((resolve) => {
    const child = execFile(process.execPath, [path.join(__dirname, 'run-program.js'),
      '--stdout=file', `--program=${program}`, path.join(pageDir, 'page.js')],
    { encoding: 'latin1' },
    (error, stdout, stderr) => resolve(reportAddress(stderr)));
    child.stdin.end(fs.readFileSync(path.join(testsDir, 'golden', `${goldenCase}.in`)));
  });
}

/** The text as it would be were it not wrapped: with no white space at all. */
const unwrapped = (text) => text.replace(/\s+/g, '');

/** A text as a terminal of the width shows it: its rows, blanks at their ends left out. */
function wrapped(text, width) {
  const rows = [];
  for (let at = 0; at < text.length; at += width) rows.push(text.slice(at, at + width).trimEnd());
  return rows.join('\n');
}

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

// The page's parts that a case looks at: window.pageParts (page.js).
const columns = (page) => page.evaluate(() => window.pageParts.terminal.cols);

const cases = {
  async session(program) {
    const { shown, answers: session } = readSession(program);
    await withBrowser(async (browser, work) => {
      const page = await openPage(browser, work, `?program=${program}`);
      for (const { question, answer } of session) {
        await waitForScreen(page, question);
        await waitForState(page, 'waiting');
        await typeLine(page, answer);
      }
      await waitForScreen(page, shown);
      await waitFor('the accessibility tree should hold the session', async () => {
        const text = await accessibleText(page);
        return { ok: text === shown, shown: text };
      });
      if (screenshot && program === 'palinum') {
        await (await page.$('main')).screenshot({ path: screenshot });
      }
      await endSession(page);
    });
  },

  async replay(program) {
    const { shown, answers: session } = readSession(program);
    const input = session.map(({ answer }) => `${answer}\n`).join('');
    await withBrowser(async (browser, work) => {
      const page = await openPage(browser, work,
        `?program=${program}&input=${encodeURIComponent(input)}`);
      await waitForScreen(page, shown);
      await endSession(page);
    });
  },

  async paste() {
    await withBrowser(async (browser, work) => {
      for (const program of programs) {
        const { shown, answers: session } = readSession(program);
        const page = await openPage(browser, work, `?program=${program}`);
        await waitForScreen(page, session[0].question);
        await paste(page, session.map(({ answer }) => `${answer}\n`).join(''));
        await waitForScreen(page, shown);
        await endSession(page);
      }
    });
  },

  async failure() {
    const goldenCase = 'palinum/not_a_number_in_entry';
    await withBrowser(async (browser, work) => {
      const page = await openPage(browser, work, '?program=palinum');
      for (const answer of answers(goldenCase)) {
        // Each answer after its question, as a person types it, with a slip taken back first.
        await waitForState(page, 'waiting');
        await page.keyboard.type('q');
        await page.keyboard.press('Backspace');
        await typeLine(page, answer);
      }
      const report = await expectGolden(page, goldenCase);
      const underNode = reportUnderNode(goldenCase);
      if (report !== underNode) fail(`the report differs from Node's:\n${report}\n${underNode}`);
      console.log(`${engine} failure: ${reportAddress(report)}, as under Node`);
      const reportLines = report.replace(/\r\n$/, '').split('\r\n').join('\n').trimEnd();
      await waitForScreen(page, reportLines, (shown) => shown.endsWith(reportLines));
      const link = await page.$eval('#link', (anchor) => anchor.href);
      const again = await openPage(browser, work, new URL(link).search);
      await expectGolden(again, goldenCase);
    });
  },

  async 'check-sites'() {
    const goldenCases = Object.entries(sites)
      .flatMap(([program, names]) => names.map((name) => `${program}/${name}`));
    const underNode = goldenCases.map(addressUnderNode);  // run alongside the pages
    await withBrowser(async (browser, work) => {
      for (const [i, goldenCase] of goldenCases.entries()) {
        const [program] = goldenCase.split('/');
        const input = fs.readFileSync(path.join(testsDir, 'golden', `${goldenCase}.in`),
          'latin1');
        const page = await openPage(browser, work,
          `?program=${program}&input=${encodeURIComponent(`${input}\x1a`)}`);
        if (await waitForExit(page) !== 1) fail(`${goldenCase}: exit status not 1`);
        const address = reportAddress((await download(page, 'stderr')).toString('latin1'));
        const nodeAddress = await underNode[i];
        if (address !== nodeAddress) fail(`${goldenCase}: ${address}, under Node ${nodeAddress}`);
        console.log(`${engine} check-sites: ${goldenCase} ${address}, as under Node`);
      }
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

  async 'control-bytes'() {
    const input = '1\n12\t34\n1\x002\n5\x0c6\n7\n8\n9\n10\n11\n12\n13\n';
    await withBrowser(async (browser, work) => {
      const page = await openPage(browser, work,
        `?program=palinum&input=${encodeURIComponent(input)}`);
      await waitForArray(page, ' 12 1 5 7 8 9 10 11 12 13');
      const shown = await screen(page);
      for (const echo of ['1-й элемент массива:12  34', '2-й элемент массива:1^@2',
        '3-й элемент массива:5^L6']) {
        if (!shown.includes(`${echo}\n`)) fail(`the echo ${echo} is not on the screen:\n${shown}`);
      }
      const link = await page.$eval('#link', (anchor) => anchor.href);
      if (new URL(link).searchParams.get('input') !== input) fail(`the page's link is ${link}`);
    });
  },

  async editing() {
    await withBrowser(async (browser, work) => {
      const page = await openPage(browser, work, '?program=palinum');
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
        ['F', 'F', 'Home', 'Control+ArrowRight', '0', 'Home', '$', 'F1'],  // $FF0, F1 nothing
        ['4', '5', 'Control+ArrowLeft', '-', 'Alt+5'],  // -45, Alt+5 doing nothing
      ];
      for (const line of keys) {
        for (const key of line) await pressKey(page, key);
        if (line.includes('Tab')) {
          await page.focus('.xterm-helper-textarea');
          continue;
        }
        await page.keyboard.press('Enter');
      }
      await waitForArray(page, ' 192 192 -345 44 9823 440 516 12 4080 -45');
      // The cursor's shape: a line under the cell while typing inserts, a block while it
      // overwrites. A window without the system's focus (WebKitGTK's in Xvfb) shows any cursor
      // as an outline.
      for (const shape of ['block', 'underline']) {
        await page.keyboard.press('Insert');
        await waitFor(`the cursor should be a ${shape}`, async () => {
          const [style, focused, found] = await page.evaluate(() => [
            window.pageParts.terminal.options.cursorStyle, document.hasFocus(),
            [...document.querySelectorAll('.xterm-rows [class*="xterm-cursor-"]')]
              .map((cell) => cell.className).join(' ')]);
          const drawn = found.includes(`xterm-cursor-${shape}`) ||
            (!focused && found.includes('xterm-cursor-outline'));
          return { ok: style === shape && drawn, shown: `${style}: ${found}` };
        });
      }
    });
  },

  async 'terminal-input'() {
    await withBrowser(async (browser, work) => {
      const page = await openPage(browser, work, '?program=palinum');
      await waitForScreen(page, 'Выбор:', (shown) => shown.endsWith('Выбор:'));
      await page.focus('.xterm-helper-textarea');
      const { outline, name, language, focused } = await page.evaluate(() => {
        const style = getComputedStyle(document.getElementById('terminal'));
        const input = document.querySelector('.xterm-helper-textarea');
        return { outline: `${style.outlineStyle} ${style.outlineWidth}`, focused: document.hasFocus(),
          name: input.getAttribute('aria-label'), language: input.closest('[lang]').lang };
      });
      // WebKit matches :focus only in a window that has the system's focus, which WebKitGTK's in
      // Xvfb never has.
      if (focused || engine !== 'webkit') {
        if (!/^solid [23]px$/.test(outline)) fail(`the terminal with the keyboard has '${outline}'`);
      } else {
        console.log(`${engine} terminal-input: the window has no focus, the ring is not looked at`);
      }
      if (name !== 'Ввод в терминал' || language !== 'ru') {
        fail(`the terminal's input is named '${name}' in '${language}'`);
      }
      // Text with no key, as an emoji panel or dictation gives it; then a key as usual.
      await page.$eval('.xterm-helper-textarea', (input) => input.dispatchEvent(
        new InputEvent('input', { inputType: 'insertText', data: '1', bubbles: true })));
      await page.keyboard.press('Enter');
      await typeLine(page, '7');
      await waitForScreen(page, '', (shown) =>
        shown.endsWith('Выбор:1\n1-й элемент массива:7\n2-й элемент массива:'));
    });
  },

  async address() {
    await withBrowser(async (browser, work) => {
      const page = await openPage(browser, work, '?program=palinum');
      await waitForScreen(page, 'Выбор:', (shown) => shown.endsWith('Выбор:'));
      await typeLine(page, '1');
      await waitForScreen(page, '', (shown) => shown.endsWith('1-й элемент массива:'));
      await page.keyboard.type('5');
      const address = await waitFor('the address should follow the run', async () => {
        const href = await page.evaluate(() => location.href);
        return { ok: href.endsWith('?program=palinum&input=1%0A5'), value: href, shown: href };
      });
      await page.goto(address);
      await waitForScreen(page, '', (shown) => shown.endsWith('Выбор:1\n1-й элемент массива:5'));
      await page.keyboard.press('Enter');
      await waitForScreen(page, '', (shown) =>
        shown.endsWith('1-й элемент массива:5\n2-й элемент массива:'));

      // A link longer than any the page gives: the address names the program alone, the history
      // entry keeps the input, and a reload replays the run.
      const long = await openPage(browser, work, `?program=palinum&input=1%0A${'7'.repeat(70000)}%0A`);
      await waitForState(long, 'exited');
      // The screen may still be taking the run's last rows when the program has exited.
      const before = await waitFor('the screen should settle', async () => {
        const first = await screen(long);
        await new Promise((resolve) => setTimeout(resolve, 300));
        const second = await screen(long);
        return { ok: first === second, value: second, shown: second.slice(-300) };
      });
      await waitFor('a long address should be put aside', async () => {
        const [href, kept] = await long.evaluate(() => [location.href, history.state?.input]);
        return { ok: href.endsWith('?program=palinum') && kept === `1\n${'7'.repeat(70000)}\n`,
          value: true, shown: `${href.slice(-40)}, ${String(kept).length} characters kept` };
      });
      await long.evaluate(() => { window.reloaded = false; });
      await long.evaluate(() => location.reload());
      await waitFor('the reload should replay the run', async () => {
        const again = await long.evaluate(() => window.reloaded === undefined &&
          document.getElementById('status').dataset.state === 'exited').catch(() => false);
        return { ok: again, value: true, shown: 'not yet' };
      });
      await waitForScreen(long, before);
    });
  },

  async restart() {
    const menu = 'Выберите способ ввода массива.\nвведите "1" для ввода вручную\n' +
      'введите "2" для ввода генератором случайных чисел\nВыбор:';
    await withBrowser(async (browser, work) => {
      const page = await openPage(browser, work, `?program=palinum&input=${'3%0A'.repeat(50000)}`);
      await waitForState(page, 'running');
      await new Promise((resolve) => setTimeout(resolve, 300));
      await page.click('#choose button');
      await waitForState(page, 'waiting');
      // What the old run would show comes within a frame or two; a second is plenty.
      for (let look = 0; look < 4; look += 1) {
        await new Promise((resolve) => setTimeout(resolve, 400));
        const shown = await screen(page);
        if (shown !== menu) fail(`the new run's screen shows:\n${shown.slice(0, 2000)}`);
      }
    });
  },

  async resize() {
    const prompt = '1-й элемент массива:';
    const blanks = ' '.repeat(60);
    // The prompt's row and the line, row for row at the terminal's width, as the last on screen.
    const drawn = async (page, line) => {
      const width = await columns(page);
      const rows = `Выбор:1\n${wrapped(prompt + blanks + line, width)}`;
      await waitForScreen(page, rows, (shown) => shown.endsWith(rows));
      return width;
    };
    await withBrowser(async (browser, work) => {
      const page = await openPage(browser, work, '?program=palinum');
      await waitForScreen(page, 'Выбор:', (shown) => shown.endsWith('Выбор:'));
      await typeLine(page, '1');
      await waitForScreen(page, '', (shown) => shown.endsWith(prompt));
      await page.keyboard.type(`${blanks}345`);
      const deskWidth = await drawn(page, '345');
      // To the first cell of the line's second row, and back to its end.
      const rowStart = prompt.length + blanks.length + 3 - deskWidth;
      for (let key = 0; key < rowStart; key += 1) await page.keyboard.press('ArrowLeft');
      await page.keyboard.press('End');
      // A phone's width, not its emulation, which would load the page again in Chromium.
      await page.setViewport({ width: phone.width, height: phone.height });
      await waitFor('the terminal should be narrower', async () => {
        const width = await columns(page);
        return { ok: width < prompt.length + blanks.length, shown: `${width} columns` };
      });
      await drawn(page, '345');
      for (const key of ['ArrowLeft', 'Backspace', '6']) await page.keyboard.press(key);
      await drawn(page, '365');
      await page.setViewport(desk);
      await waitFor('the terminal should be as wide as before', async () => {
        const width = await columns(page);
        return { ok: width === deskWidth, shown: `${width} columns` };
      });
      await drawn(page, '365');
      for (const key of ['End', 'Backspace', '7', 'Enter']) await page.keyboard.press(key);
      await paste(page, '1\n2\n3\n4\n5\n6\n7\n8\n9\n');
      await waitForArray(page, ' 367 1 2 3 4 5 6 7 8 9');
    });
  },

  async clipboard() {
    await withBrowser(async (browser, work) => {
      const page = await openPage(browser, work, '?program=palinum');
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
      await page.evaluate(() => window.pageParts.terminal.select(0, 0, 10));
      await pressControl(page, 'c');
      const copied = await page.evaluate(() => window.copied);
      if (copied.join() !== 'Выберите с') fail(`Ctrl+C copied ${JSON.stringify(copied)}`);
      await typeLine(page, '7');
      await waitForScreen(page, '', (shown) =>
        shown.endsWith('2-й элемент массива:7\n3-й элемент массива:'));
    });
  },

  async layout() {
    // Chromium takes a Russian key over CDP, in the browser every case shares; Firefox and WebKit
    // take the X server's, in a browser of their own, windowed in an Xvfb display with the layout.
    const inBrowser = engine === 'chromium' ? withBrowser : (body) => withEngine(engine,
      (own, work) => body(own, work), { windowed: true, layout: 'us,ru' });
    await inBrowser(async (browser, work) => {
      // Not a viewport of its own: the X server's clicks are at the window's place.
      const page = engine === 'chromium' ? await openPage(browser, work, '?program=palinum')
        : await browser.newPage();
      if (engine !== 'chromium') {
        const url = new URL(pathToFileURL(path.join(pageDir, 'index.html')));
        url.search = '?program=palinum';
        await page.goto(url.href);
      }
      await waitForScreen(page, 'Выбор:', (shown) => shown.endsWith('Выбор:'));
      await watchCopies(page);
      await watchKeys(page);
      const press = await russianKeyboard(page);
      const windowOf = () => page.evaluate(() =>
        `${window.innerWidth}x${window.innerHeight}, focused ${document.hasFocus()}`);
      const select = (row, column, length) => page.evaluate((...at) =>
        window.pageParts.terminal.select(...at), column, row, length);
      const line = (expected) => waitForScreen(page, `Выбор:${expected}`,
        (shown) => shown.endsWith(`Выбор:${expected}`));
      const copies = async (expected) => {
        const copied = (await page.evaluate(() => window.copied.splice(0))).join('|');
        if (copied !== expected) fail(`copied '${copied}', not '${expected}'`);
      };
      // [the keys, with what selected (row, column, length) or nothing, the keydowns that reach the
      // page (+ taken from the browser, - left to it), what is copied, the line then]. In WebKitGTK
      // the Russian layout's Ctrl+Shift+V pastes nothing: it pastes on the Latin one's alone.
      const rows = [
        [['ctrl+Cyrillic_es', 'ctrl+Cyrillic_em'], [0, 0, 10], 'с KeyC- м KeyV-', 'Выберите с',
          'Выберите с'],
        [['ctrl+Insert', 'shift+Insert'], [1, 0, 7], 'Insert Insert- Insert Insert-', 'введите',
          'введите'],
        [['ctrl+shift+Cyrillic_es', 'ctrl+shift+Cyrillic_em'], [0, 0, 8], 'С KeyC+ М KeyV-',
          'Выберите', engine === 'webkit' ? '' : 'Выберите'],
        // Nothing selected: Ctrl+С does nothing, no ^C reaches the program.
        [['ctrl+Cyrillic_es', 'ctrl+shift+Cyrillic_es'], null, 'с KeyC+ С KeyC+', '', ''],
      ];
      for (const [keys, selected, reached, copied, typed] of rows) {
        const what = `${keys.join(', ')}`;
        try {
          if (selected) await select(...selected);
          else await page.evaluate(() => window.pageParts.terminal.clearSelection());
          const shown = await windowOf();
          for (const chord of keys) await press(chord);
          const seen = await waitForKeydowns(page, keys.length);
          await line(typed);
          // A paste that does not come: given the time that the others take.
          if (typed === '') await new Promise((resolve) => setTimeout(resolve, 500));
          await line(typed);
          await copies(copied);
          if (seen !== reached) fail(`the keydowns are '${seen}', not '${reached}'`);
          if (await windowOf() !== shown) fail(`the window was ${shown}, is ${await windowOf()}`);
        } catch (error) {
          throw new Error(`${what}: ${error.message}`);
        }
        await press('Escape');
        await line('');
        await keydowns(page);
      }
      await press('1');
      await press('Return');
      await waitForScreen(page, '', (shown) => shown.endsWith('Выбор:1\n1-й элемент массива:'));
    });
  },

  async shortcuts() {
    await withBrowser(async (browser, work) => {
      const page = await openPage(browser, work, '?program=palinum');
      await waitForScreen(page, 'Выбор:', (shown) => shown.endsWith('Выбор:'));
      await watchCopies(page);
      await watchKeys(page);
      const chord = async (modifiers, key) => {
        for (const modifier of modifiers) await page.keyboard.down(modifier);
        await page.keyboard.press(key);
        for (const modifier of [...modifiers].reverse()) await page.keyboard.up(modifier);
      };
      const copies = () => page.evaluate(() => window.copied.splice(0));
      // Ctrl+Shift+C, a terminal's copy: the page copies, and the browser does not have the key.
      await page.evaluate(() => window.pageParts.terminal.select(0, 0, 8));
      await chord(['Control', 'Shift'], 'C');
      if ((await copies()).join() !== 'Выберите') fail('Ctrl+Shift+C copied nothing');
      if (!(await keydowns(page)).endsWith('C KeyC+')) fail('Ctrl+Shift+C was left to the browser');
      await chord(['Control', 'Shift'], 'V');
      await waitForScreen(page, '', (shown) => shown.endsWith('Выбор:Выберите'));
      // Ctrl+Insert and Shift+Insert, another way to copy and paste, the browser's own: WebKitGTK
      // copies and pastes on them when the X server gives them (the layout case), not when
      // WebDriver presses them.
      if (engine === 'webkit') return;
      await page.keyboard.press('Escape');
      await page.evaluate(() => window.pageParts.terminal.select(0, 1, 7));
      await chord(['Control'], 'Insert');
      if ((await copies()).join() !== 'введите') fail('Ctrl+Insert copied nothing');
      await chord(['Shift'], 'Insert');
      await waitForScreen(page, '', (shown) => shown.endsWith('Выбор:введите'));
    });
  },

  async 'middle-click'() {
    await withBrowser(async (browser, work) => {
      const page = await openPage(browser, work, '?program=palinum');
      await waitForScreen(page, 'Выбор:', (shown) => shown.endsWith('Выбор:'));
      // The clipboard's text: «Выберите», copied.
      await page.evaluate(() => window.pageParts.terminal.select(0, 0, 8));
      await pressControl(page, 'c');
      await page.evaluate(() => window.pageParts.terminal.clearSelection());
      // The primary selection: «введите», selected with the mouse on the second row.
      const cell = await page.evaluate(() => {
        const box = document.querySelector('.xterm-screen').getBoundingClientRect();
        const { cols, rows } = window.pageParts.terminal;
        return { x: box.left, y: box.top, width: box.width / cols, height: box.height / rows };
      });
      const at = (column, row) => [cell.x + cell.width * column, cell.y + cell.height * row];
      await page.mouse.move(...at(0.2, 1.5));
      await page.mouse.down();
      await page.mouse.move(...at(6.8, 1.5));
      await page.mouse.up();
      const selected = await page.evaluate(() => window.pageParts.terminal.getSelection());
      if (selected !== 'введите') fail(`the mouse selected '${selected}'`);
      if (engine === 'firefox') {
        console.log('firefox middle-click: not tried (headless Firefox has no primary selection)');
        return;
      }
      await page.mouse.click(...at(20, 3.5), { button: 'middle' });
      await waitForScreen(page, '', (shown) => shown.endsWith('Выбор:введите'));
      await page.keyboard.press('Escape');
      await typeLine(page, '2');
      await waitForState(page, 'waiting-enter');
    });
  },

  async cursor() {
    await withBrowser(async (browser, work) => {
      const page = await openPage(browser, work, '?program=ascsort&input=2%0A');
      await waitForState(page, 'waiting-enter');
      if (!await cursorBlinks(page)) fail('the cursor stands still while the program waits');
      await page.keyboard.press('Enter');
      await waitForExit(page);
      if (await cursorBlinks(page)) fail('the cursor blinks on after the program has ended');
    });
  },

  async preferences() {
    await withEngine(engine, async (own, work) => {
      const page = await openPage(own, work, '?program=palinum');
      await waitForState(page, 'waiting');
      const asked = await page.evaluate(() => ({
        reducedMotion: matchMedia('(prefers-reduced-motion: reduce)').matches,
        forcedColors: matchMedia('(forced-colors: active)').matches,
      }));
      if (!asked.reducedMotion) fail('the browser was not told of reduced motion');
      if (await cursorBlinks(page)) fail('the cursor blinks for a user who wants reduced motion');
      if (engine === 'webkit') {
        console.log('webkit preferences: forced colours not tried (WebKitGTK has none)');
        return;
      }
      if (!asked.forcedColors) fail('the browser was not told of forced colours');
      await page.evaluate(() => window.pageParts.terminal.select(0, 0, 8));
      // The selected cells drawn: the first row's first word a part of its own.
      await waitFor('the selection should be drawn', async () => {
        const first = await page.evaluate(() =>
          document.querySelector('.xterm-rows > div > span')?.textContent);
        return { ok: first === 'Выберите', shown: `the first row begins with '${first}'` };
      });
      const colours = await page.evaluate(() => {
        const colour = (selector, property) =>
          getComputedStyle(document.querySelector(selector))[property];
        return {
          selected: colour('.xterm-rows > div > span', 'backgroundColor'),
          terminal: colour('.xterm-viewport', 'backgroundColor'),
          view: colour('.xterm-accessibility', 'color'),
        };
      });
      if (colours.selected === colours.terminal) {
        fail(`the selection is the terminal's colour, ${colours.terminal}`);
      }
      if (colours.view !== 'rgba(0, 0, 0, 0)') {
        fail(`the text for screen readers shows over the rows, in ${colours.view}`);
      }
    }, { reducedMotion: true, forcedColors: true });
  },

  async states() {
    await withBrowser(async (browser, work) => {
      const unknown = await openPage(browser, work, '?program=Palinum&input=2%0A');
      await waitForState(unknown, 'unknown');
      const said = (await status(unknown)).text;
      if (!['Palinum', ...programs].every((name) => said.includes(name))) {
        fail(`an unknown program's status says: ${said}`);
      }
      if (await screen(unknown) !== '') fail('a program started for an unknown name');
      const offered = await unknown.$$eval('#actions > *', (elements) =>
        elements.filter((element) => !element.hidden).map((element) => element.id));
      if (offered.length) fail(`an unknown program's page offers ${offered.join(', ')}`);

      // A page without palinum's script: the run fails, takes no keys, and Run starts another.
      const copy = path.join(work, 'page');
      fs.cpSync(pageDir, copy, { recursive: true });
      const script = path.join(copy, 'page.js');
      const text = fs.readFileSync(script, 'utf8');
      const part = programScript(text, 'palinum');
      fs.writeFileSync(script, text.slice(0, part.start) + text.slice(part.end));
      const missing = await openPage(browser, work, '?program=palinum&input=2%0A', { from: copy });
      await waitForState(missing, 'failed');
      const linkBefore = await missing.$eval('#link', (anchor) => anchor.href);
      await missing.focus('.xterm-helper-textarea');
      await typeLine(missing, '5');
      if (await screen(missing) !== '' ||
        await missing.$eval('#link', (anchor) => anchor.href) !== linkBefore) {
        fail('a run whose script is missing took keys');
      }
      await missing.select('#program', 'ascsort');
      await missing.click('#choose button');
      await waitForState(missing, 'waiting');

      // An exception in the run resumed after a read ends it on the status line.
      const page = await openPage(browser, work, '?program=palinum');
      await waitForState(page, 'waiting');
      await page.evaluate(() => {
        window.pageParts.run.input.outputAround = () => { throw new Error('no screen'); };
      });
      await typeLine(page, '2');
      await waitForState(page, 'failed');
      const failed = (await status(page)).text;
      if (!failed.includes('no screen')) fail(`the status after an exception says: ${failed}`);

      // After a download the keys go to the terminal, and the files are the run's on screen even
      // with another program chosen.
      const ascsort = await openPage(browser, work, '?program=ascsort&input=2%0A');
      await waitForState(ascsort, 'waiting-enter');
      await ascsort.select('#program', 'oddfirst');
      const stdout = await download(ascsort, 'stdout');
      const golden = fs.readFileSync(path.join(testsDir, 'golden', 'ascsort', 'generated.out'));
      if (!golden.subarray(0, stdout.length).equals(stdout) || stdout.length < 100) {
        fail(`the download is not ascsort's output: ${stdout.length} bytes`);
      }
      const focused = await ascsort.evaluate(() => document.activeElement.className);
      if (!focused.includes('xterm-helper-textarea')) fail(`the focus is on ${focused}`);
      await ascsort.keyboard.press('Enter');
      await expectGolden(ascsort, 'ascsort/generated');
    });
  },

  async large() {
    const figures = [];
    // The times, from the navigation's start, of what the page showed (the rows drawn on the
    // screen), looked at every frame from the document's start on: the start of the page's own
    // script (the status line's first state), the link's first echo, the first change of the
    // screen after a paste, and the end of the run. WebKit under classic WebDriver can run nothing
    // before the page's scripts: there the frames are looked at from the load event on, and what
    // showed before it counts as shown then (the figures say so).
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

    await withBrowser(async (browser, work) => {
      const digits = '7'.repeat(1000000);
      const page = await openPage(browser, work, `?program=palinum&input=1%0A${digits}%0A%0A`,
        { atStart: watch });
      const link = await times(page, 'run of a 1 MB link');
      figures.push(`1 MB link, one line: the page's script from ${ms(link.started)}, first echo ` +
        `${ms(link.sevens)}, end ${ms(link.end)} after the navigation's start` +
        (engine === 'webkit' ? ' (looked at from the load event on)' : ''));
      if (!link.sevens) fail(`the echo of a 1 MB link is not on the screen:\n${await screen(page)}`);
      const linkShown = await page.$eval('#link', (anchor) => !anchor.hidden);
      const noteShown = await page.$eval('#link-note', (note) => !note.hidden);
      if (linkShown || !noteShown) fail('a 1 MB input is offered as a link');
      const input = await download(page, 'input', 'in');
      if (input.toString('latin1') !== `1\n${digits}\n\n`) {
        fail(`the input downloaded is ${input.length} bytes`);
      }

      const pasted = await openPage(browser, work, '?program=palinum', { atStart: watch });
      await waitForState(pasted, 'waiting');
      await pasted.evaluate(() => {
        window.seen.before = document.querySelector('.xterm-rows').textContent;
        window.seen.pasted = performance.now();
      });
      await paste(pasted, `${'  \n'.repeat(349000)}2\n\n`);
      const lines = await times(pasted, 'paste of 349,000 lines');
      figures.push(`1 MB paste, 349,000 lines: first echo ${ms(lines.changed - lines.pasted)}, ` +
        `end ${ms(lines.end - lines.pasted)} after the paste`);
      // Too many lines to read out: the reader is told so in the page's language (before a
      // download takes the focus, which empties the live region).
      const told = await pasted.$eval('.live-region', (region) => region.textContent);
      if (!told.includes('Вывода слишком много')) fail(`the live region says: ${told.slice(-200)}`);
      await expectGolden(pasted, 'palinum/generated');

      // Screen reader mode is off while output floods in far faster than the screen shows it, and
      // on again once the screen has caught up, its view the screen's: a line of 200,000 digits.
      await pasted.evaluate(() => {
        window.modes = [];
        const { terminal, terminalScreen } = window.pageParts;
        const flood = terminalScreen.onFlood;
        terminalScreen.onFlood = (flooding) => {
          flood(flooding);
          window.modes.push(terminal.options.screenReaderMode);
        };
        document.getElementById('choose').requestSubmit();
      });
      await waitForScreen(pasted, 'Выбор:', (shown) => shown.endsWith('Выбор:'));
      // A reader on a row of the view, which the flood takes away: the keyboard stays with the
      // terminal.
      await pasted.evaluate(() => document.querySelector('.xterm-accessibility-tree > div').focus());
      await paste(pasted, `1\n${'7'.repeat(200000)}\n`);
      await waitForExit(pasted);
      await waitFor('the accessibility tree should hold the screen after a flood', async () => {
        const [text, shown] = [await accessibleText(pasted), await screen(pasted)];
        const modes = await pasted.evaluate(() =>
          [...window.modes, window.pageParts.terminal.options.screenReaderMode]);
        return { ok: modes.join() === 'false,true,true' && text === shown,
          shown: `screen reader mode ${modes.join(', ')}; its view:\n${text}` };
      });
      const focused = await pasted.evaluate(() =>
        document.activeElement?.classList.contains('xterm-helper-textarea'));
      if (!focused) fail('the keyboard left the terminal with the view a reader was on');
    });
    for (const figure of figures) console.log(`${engine} large: ${figure}`);
  },
  async phone() {
    const goldenCase = 'palinum/not_a_number_in_entry';
    await withBrowser(async (browser, work) => {
      const page = await openPage(browser, work, '?program=palinum', { viewport: phone });
      await waitForScreen(page, 'Выбор:', (shown) => shown.endsWith('Выбор:'));
      const columns = await page.evaluate(() => window.pageParts.terminal.cols);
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

  async policy() {
    const policies = {
      page: "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'",
      'no-webassembly': "script-src 'self'",
      'no-script': "default-src 'self'; script-src 'none'",
    };
    // What the page's styles make of it: ours, xterm.js's stylesheet and the styles it writes.
    const looks = (page) => page.evaluate(() => {
      const style = (selector) => getComputedStyle(document.querySelector(selector));
      const rows = style('.xterm-rows');
      return [style('main').maxWidth, style('#terminal').backgroundColor, style('#choose').display,
        rows.color, rows.fontFamily, style('.xterm-rows > div').height,
        document.querySelector('.xterm-rows > div').getBoundingClientRect().width,
        style('.xterm-helper-textarea').position, style('.xterm-accessibility').position,
        window.pageParts.terminal.cols].join(' | ');
    });
    const { shown, answers: session } = readSession('palinum');
    await withPolicies(policies, (served) => withBrowser(async (browser, work) => {
      // Under the page's policy, palinum's session as from disk, the page looking the same. The
      // only refusals are of xterm.js's own <style> elements, which the page follows into
      // stylesheets of its own.
      const watch = () => {
        window.refused = [];
        document.addEventListener('securitypolicyviolation', (event) => {
          window.refused.push(`${event.effectiveDirective} ${event.blockedURI}`);
        });
      };
      const fromDisk = await openPage(browser, work, '?program=palinum');
      await waitForScreen(fromDisk, 'Выбор:', (text) => text.endsWith('Выбор:'));
      const page = await openPage(browser, work, '?program=palinum',
        { served: `${served}/page`, atStart: watch });
      for (const { question, answer } of session) {
        await waitForScreen(page, question);
        await waitForState(page, 'waiting');
        await typeLine(page, answer);
      }
      await waitForScreen(page, shown);
      await endSession(page);
      const [expected, seen] = [await looks(fromDisk), await looks(page)];
      if (seen !== expected) fail(`under the policy the page looks ${seen}, from disk ${expected}`);
      const refused = await page.evaluate(() => window.refused ?? []);
      const others = refused.filter((what) => !/^style-src(-elem)? inline$/.test(what));
      if (others.length) fail(`the policy refused ${others.join(', ')}`);
      // Firefox tells each refusal on the console too.
      const errors = (await page.pageErrors())
        .filter((error) => !/Content-Security-Policy.*\(style-src-elem\)/.test(error));
      if (errors.length) fail(`errors on the page: ${errors.join('; ')}`);

      // Stricter policies: the status line says why the page cannot run, and nothing runs.
      const why = [
        ['no-webassembly', 'cannot-run', "без 'wasm-unsafe-eval'"],
        ['no-script', undefined, 'page.js, не запустился'],
      ];
      for (const [name, state, says] of why) {
        const refusing = await openPage(browser, work, '?program=palinum',
          { served: `${served}/${name}` });
        await waitFor(`under ${policies[name]} the status should say why`, async () => {
          const seen = await status(refusing);
          const ok = seen.state === state && seen.text.includes(says) &&
            seen.text.includes('The page cannot run');
          return { ok, shown: `${seen.state}: ${seen.text}` };
        });
        // Not $$eval: WebKit's makes its function with Function(), which the policy forbids.
        const controls = await refusing.evaluate(() => [...document.querySelectorAll(
          '#choose, #actions, .xterm')].filter((element) => element.getClientRects().length > 0)
          .map((element) => element.id || element.className));
        if (controls.length) fail(`under ${policies[name]} the page shows ${controls.join(', ')}`);
      }
    }));
    // With JavaScript off, in a browser of its own told so, the page says so (<noscript>), and
    // nothing of its script runs.
    await withEngine(engine, async (own) => {
      const off = await own.newPage();
      await off.goto(pathToFileURL(path.join(pageDir, 'index.html')).href);
      const [text, ran] = await off.evaluate(() =>
        [document.body.innerText, window.pageParts !== undefined]);
      if (ran) fail('with JavaScript off the page\'s script ran');
      if (!text.includes('JavaScript выключен') || !text.includes('JavaScript is off')) {
        fail(`with JavaScript off the page says:\n${text}`);
      }
    }, { javaScriptOff: true });
  },

  async hidden() {
    // A long link run visible, then the same in a hidden page: browsers hold a hidden tab's
    // timeouts to one a second or rarer (WebKit after a few seconds). At most twice the time (and a second, the noise of one
    // short run), and the screen the same once the page shows again.
    const link = `?program=palinum&input=${'3%0A'.repeat(200000)}2%0A%0A`;
    await withBrowser(async (browser) => {
      const times = [];
      const screens = [];
      for (const hidden of [false, true]) {
        const page = await browser.newPage();
        await page.setViewport(desk);
        if (hidden) {
          await page.hide();
          if (await page.evaluate(() => document.visibilityState) !== 'hidden') {
            fail('the page is not hidden');
          }
        }
        const started = Date.now();
        const url = new URL(pathToFileURL(path.join(pageDir, 'index.html')));
        url.search = link;
        await page.goto(url.href);
        const code = await waitForExit(page);
        times.push((Date.now() - started) / 1000);
        if (code !== 0) fail(`exit status ${code}`);
        if (hidden) await page.show();
        screens.push(await waitForScreen(page, 'the end of the run',
          (shown) => shown.endsWith('палиндромов: 3')));
      }
      const [visible, hidden] = times;
      console.log(`${engine} hidden: the run ${visible.toFixed(2)} s visible, ` +
        `${hidden.toFixed(2)} s hidden`);
      if (hidden > 2 * visible + 1) fail(`hidden, the run took ${hidden} s, visible ${visible} s`);
      if (screens[1] !== screens[0]) fail(`the hidden run's screen:\n${screens[1]}`);
    });
  },

  async accessibility() {
    await withBrowser(async (browser, work) => {
      for (const viewport of [desk, phone]) {
        const page = await openPage(browser, work, '?program=palinum', { viewport });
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
  const all = Object.keys(cases).flatMap((kind) => (['session', 'replay'].includes(kind)
    ? programs.map((program) => `${kind}.${program}`) : [kind]));
  const names = chosen.length ? chosen : all;
  const unknown = names.filter((name) => !all.includes(name));
  if (unknown.length) {
    console.error(`browser-test.js: no case ${unknown.join(', ')}; the cases: ${all.join(' ')}`);
    return 2;
  }
  let failed = 0;
  // A browser whose session is lost (its page process crashed or was taken for hung, as a loaded
  // machine can make an engine do) takes every later case with it: the cases left go on in a new
  // browser, and the case that lost it runs once more there, said so, and fails if it fails again.
  const left = [...names];
  const again = new Set();
  while (left.length) {
    let lost = false;
    try {
      await withEngine(engine, async (browser, work) => {
        shared = { browser, work };
        console.log(`browser-test.js: ${await browser.version()}`);
        while (left.length && !lost) {
          const name = left[0];
          const [kind, program] = name.split('.');
          const started = Date.now();
          try {
            await cases[kind](program);
            console.log(`${engine} ${name}: passed (${((Date.now() - started) / 1000).toFixed(1)} s)`);
            left.shift();
          } catch (error) {
            lost = sessionLost(error);
            if (lost && !again.has(name)) {
              again.add(name);
              console.error(`${engine} ${name}: the browser's session was lost (${error.message});` +
                ' the case again in a new browser');
            } else {
              console.error(`${engine} ${name}: FAILED: ${error.message}`);
              failed += 1;
              left.shift();
            }
          }
        }
      });
    } catch (error) {
      if (!lost) throw error;
      console.error(`browser-test.js: closing the lost browser: ${error.message}`);
    }
  }
  return failed ? 1 : 0;
}

/** Whether an error says that the browser's session (or its page's process) is gone. */
function sessionLost(error) {
  return /invalid session id|session deleted|Target closed|Session closed|Connection closed/i
    .test(String(error && error.message));
}

main().then((code) => { process.exitCode = code; }, (error) => {
  console.error(`browser-test.js: ${error.stack}`);
  process.exitCode = 1;
});
