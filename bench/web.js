// SPDX-License-Identifier: MIT
// The page's figures, run by bench/web, in each engine named (all three when none is): the size
// of its files; the time from a navigation to the first prompt on the screen; a typed 255 x 255
// oddfirst session pasted at once, to its last line on the screen; a 1 MB link (palinum, `1` and
// a million 7s), to the program's end, from the navigation's start and from the document's arrival
// (the browser's own time over the address left out); and, for the last two, the longest time
// between two frames the page drew, which is the longest a key waited for the page as well; a long
// link run (palinum's menu answered 200,000 times) in a page shown and in a hidden one; in
// Chromium, also how long the same 1 MB link leaves a page of one short script before the script
// runs and before its first frame, the browser's own share, and before the script runs when it is
// a file of its own. Each is measured `--runs` times (3 unless said), a fresh page each time, and
// given as the median and the range. Figures only: nothing passes or fails.
//
//   node bench/web.js <page dir> [--runs=N] [chromium] [firefox] [webkit]
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const zlib = require('zlib');
const { fileURLToPath, pathToFileURL } = require('url');
const { spawn } = require('child_process');
const { engines, withEngine, binaries, chromiumFlags } = require('../tests/web/browsers.js');

const args = process.argv.slice(2);
const pageDir = args[0];
const runs = Number(args.find((arg) => arg.startsWith('--runs='))?.slice(7) ?? 3);
const chosen = args.slice(1).filter((arg) => !arg.startsWith('--'));
const navigations = 10;
const patience = 120000;

function sizes() {
  const files = fs.readdirSync(pageDir).sort();
  let total = 0;
  let gzipped = 0;
  for (const file of files) {
    const bytes = fs.readFileSync(path.join(pageDir, file));
    total += bytes.length;
    gzipped += zlib.gzipSync(bytes, { level: 9 }).length;
  }
  return { count: files.length, total, gzipped };
}

const sorted = (values) => [...values].sort((a, b) => a - b);
const median = (values) => sorted(values)[Math.floor((values.length - 1) / 2)];
const load = () => os.loadavg()[0].toFixed(1);

// performance.now() when the screen (xterm.js's rows) first holds `text`: a MutationObserver on
// the rows, so the time is that of the change, not of a polling interval.
function whenShown(page, text) {
  return page.evaluate((wanted) => new Promise((resolve) => {
    const shows = () => document.querySelector('.xterm-rows')?.textContent.includes(wanted);
    if (shows()) {
      resolve(performance.now());
      return;
    }
    new MutationObserver((_, observer) => {
      if (!shows()) return;
      observer.disconnect();
      resolve(performance.now());
    }).observe(document.body, { childList: true, subtree: true, characterData: true });
  }), text);
}

// Run in the page as early as the engine allows: the time of every frame drawn, and of the run's
// end (the status line's exit status) as it happens.
function watch() {
  if (window.bench) return;
  const bench = { frames: [], end: undefined, watchedFrom: performance.now() };
  window.bench = bench;
  const frame = () => {
    bench.frames.push(performance.now());
    requestAnimationFrame(frame);
  };
  requestAnimationFrame(frame);
  const ended = () => {
    const status = document.getElementById('status');
    if (bench.end === undefined && status?.dataset.exitStatus !== undefined) {
      bench.end = performance.now();
    }
  };
  new MutationObserver(ended).observe(document, { attributes: true, subtree: true });
  ended();
}

/** The longest time between two frames drawn from `from` to `to` (performance.now() times). */
function longestPause(frames, from, to) {
  let longest = 0;
  for (let i = 1; i < frames.length; i += 1) {
    if (frames[i] > from && frames[i - 1] < to) {
      longest = Math.max(longest, Math.min(frames[i], to) - Math.max(frames[i - 1], from));
    }
  }
  // No frame after the last one before the end: the pause runs to the end.
  const last = frames.filter((time) => time <= to).at(-1) ?? from;
  return Math.max(longest, to - Math.max(last, from));
}

// The input of bench/run's largest run, its last empty line (the Enter that ends it) left out.
function matrixInput() {
  const lines = ['1', '255', '255'];
  for (let i = 0; i < 255 * 255; i += 1) lines.push(String((i * 37 + 11) % 256));
  return `${lines.join('\n')}\n`;
}

// The last row of the sorted matrix as the program prints it: its odd values, then its even ones.
function lastMatrixLine() {
  const values = Array.from({ length: 255 }, (_, c) => ((254 * 255 + c) * 37 + 11) % 256);
  const odd = values.filter((v) => v % 2 === 1);
  const even = values.filter((v) => v % 2 === 0);
  return [...odd, ...even].join(' ');
}

async function until(what, test) {
  const end = Date.now() + patience;
  for (;;) {
    const value = await test().catch(() => undefined);  // a page still navigating
    if (value !== undefined && value !== null) return value;
    if (Date.now() > end) throw new Error(`${what} did not happen in ${patience / 1000} s`);
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}

async function firstPrompts(browser, url) {
  // One page navigated again and again, as by a link: a new page would add the start of a
  // renderer process, which is the browser's cost, not the page's.
  const page = await browser.newPage();
  const times = [];
  for (let i = 0; i <= navigations; i += 1) {
    await page.goto(`${url}?program=palinum&run=${i}`);
    const at = await whenShown(page, 'Выбор:');
    if (i > 0) times.push(at);  // the first one warms the browser's caches
  }
  await page.close();
  return median(times);
}

async function paste(browser, url) {
  const page = await browser.newPage();
  await page.goto(`${url}?program=oddfirst`);
  await whenShown(page, 'Выбор:');
  await page.evaluate(watch);
  const pasted = await page.evaluate((text) => {
    const area = document.querySelector('.xterm-helper-textarea');
    const data = new DataTransfer();
    data.setData('text/plain', text);
    const event = new ClipboardEvent('paste', { clipboardData: data, bubbles: true });
    // Firefox gives a paste event made by a page no data: there the event carries it as a
    // property of its own, which the page reads the same way.
    if (event.clipboardData?.getData('text/plain') !== text) {
      Object.defineProperty(event, 'clipboardData', { value: data });
    }
    const start = performance.now();
    area.dispatchEvent(event);
    return start;
  }, matrixInput());
  const shown = await whenShown(page, lastMatrixLine().slice(-60));
  const frames = await page.evaluate(() => window.bench.frames);
  await page.close();
  return { time: shown - pasted, pause: longestPause(frames, pasted, shown) };
}

// WebKit under classic WebDriver runs nothing before the page's own scripts: there the watch
// starts at the load event, and an end before it counts as seen then.
async function link(browser, url, engine) {
  const page = await browser.newPage();
  await page.evaluateOnNewDocument(watch);
  const going = page.goto(`${url}?program=palinum&input=1%0A${'7'.repeat(1000000)}%0A%0A`)
    .catch(() => {});  // what matters is the page, not how long the driver takes over the address
  if (engine === 'webkit') await going;
  const seen = await until('the end of the run of a 1 MB link', () => page.evaluate(() => {
    const { bench } = window;
    if (!bench || (bench.end === undefined && !document.getElementById('status')?.dataset
      .exitStatus)) return null;
    // The document in hand: what the browser took before it over a 1 MB address is its own.
    const arrived = performance.getEntriesByType('navigation')[0]?.responseEnd ?? 0;
    return { ...bench, end: bench.end ?? bench.watchedFrom, arrived };
  }));
  await going;
  await page.close();
  return { time: seen.end, fromPage: seen.end - seen.arrived,
    pause: longestPause(seen.frames, seen.watchedFrom, seen.end) };
}

// palinum's menu answered 200,000 times by a link, then its random array: from the navigation to
// the program's end (the status line's exit status, looked at every 50 ms), in a page shown or
// hidden (as a tab behind another, browsers.js's hide()) before the navigation.
async function menuRun(browser, url, hidden) {
  const page = await browser.newPage();
  if (hidden) await page.hide();
  const started = Date.now();
  await page.goto(`${url}?program=palinum&input=${'3%0A'.repeat(200000)}2%0A%0A`);
  const ended = await until('the end of the menu run', () => page.evaluate(() =>
    (document.getElementById('status').dataset.exitStatus === undefined ? null : true)));
  const time = ended && Date.now() - started;
  await page.close();
  return time;
}

// Chromium with a driver attached sends the driver every event of a page, the megabyte of its
// address in each, which takes it seconds that a user's browser does not spend. Its link is
// measured with none: a copy of the page that logs its figures to the browser's standard error,
// opened by a page that goes to the link.
async function undrivenLink(url) {
  const report = `(${watch})(); (${function reportAtEnd() {
    const { bench } = window;
    const ended = () => {
      if (bench.end === undefined) {
        setTimeout(ended, 10);
        return;
      }
      const arrived = performance.getEntriesByType('navigation')[0]?.responseEnd ?? 0;
      console.log(`bench-link ${JSON.stringify({ ...bench, arrived })}`);
    };
    ended();
  }})();`;
  const seen = await undriven(fileURLToPath(new URL('.', url)), (index) => index
    .replace('<head>', `<head>\n<script>${report}</script>`));
  return { time: seen.end, fromPage: seen.end - seen.arrived,
    pause: longestPause(seen.frames, seen.watchedFrom, seen.end) };
}

// What Chromium leaves any page of a 1 MB link: a page of one short script, which logs when it
// runs and when its first frame is drawn, opened the same way; the script in the page, or
// (inFile) in a file of its own, as a page must hold it that a Content Security Policy without
// 'unsafe-inline' lets run.
async function undrivenFloor(inFile = false) {
  const report = `(${function reportFirstFrame() {
    const script = performance.now();
    requestAnimationFrame(() => {
      console.log(`bench-link ${JSON.stringify({ script, frame: performance.now() })}`);
    });
  }})();`;
  return inFile
    ? undriven(null, () => '<!DOCTYPE html>\n<script src="floor.js"></script>\n',
      { 'floor.js': report })
    : undriven(null, () => `<!DOCTYPE html>\n<script>${report}</script>\n`);
}

/**
 * Opens index.html?program=palinum&input=<a megabyte> in Chromium with no driver: the index.html
 * that page(text of dir's index.html, or '' with no dir) gives, in a copy of dir with the files
 * given (name: text) beside it; the figures
 * are what the page logs after "bench-link ".
 */
async function undriven(dir, page, files = {}) {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'bench-link-'));
  try {
    const copy = path.join(work, 'page');
    if (dir) fs.cpSync(dir, copy, { recursive: true });
    else fs.mkdirSync(copy);
    for (const [name, text] of Object.entries(files)) fs.writeFileSync(path.join(copy, name), text);
    const index = path.join(copy, 'index.html');
    fs.writeFileSync(index, page(dir ? fs.readFileSync(index, 'utf8') : ''));
    fs.writeFileSync(path.join(copy, 'go.html'), '<!DOCTYPE html><script>location.href = ' +
      `'index.html?program=palinum&input=1%0A' + '7'.repeat(1000000) + '%0A%0A';</script>`);
    const browser = spawn(binaries.chromium(), [...chromiumFlags, '--enable-logging=stderr',
      '--v=0', `--user-data-dir=${path.join(work, 'profile')}`,
      pathToFileURL(path.join(copy, 'go.html')).href],
    // A process group of its own: Debian's chromium is a script that starts the browser.
    { stdio: ['ignore', 'ignore', 'pipe'], detached: true });
    const exited = new Promise((resolve) => { browser.on('exit', resolve); });
    try {
      return await new Promise((resolve, reject) => {
        let text = '';
        const timer = setTimeout(() =>
          reject(new Error(`no figures from the 1 MB link in ${patience / 1000} s`)), patience);
        browser.stderr.on('data', (data) => {
          text += data.toString('latin1');
          const found = /bench-link (\{.*?\})"/.exec(text);
          if (found) {
            clearTimeout(timer);
            resolve(JSON.parse(found[1].replace(/\\"/g, '"')));
          }
        });
      });
    } finally {
      process.kill(-browser.pid);
      await exited;
    }
  } finally {
    fs.rmSync(work, { recursive: true, force: true });
  }
}

async function measure(engine, url) {
  const figures = { prompt: [], paste: [], pastePause: [], link: [], linkPage: [], linkPause: [],
    floorScript: [], floorFrame: [], fileFloorScript: [], shownRun: [], hiddenRun: [] };
  let version = '';
  const loads = [load()];
  await withEngine(engine, async (browser) => {
    version = await browser.version();
    for (let run = 0; run < runs; run += 1) {
      figures.prompt.push(await firstPrompts(browser, url));
      const pasted = await paste(browser, url);
      figures.paste.push(pasted.time);
      figures.pastePause.push(pasted.pause);
      const linked = engine === 'chromium' ? await undrivenLink(url) :
        await link(browser, url, engine);
      figures.link.push(linked.time);
      figures.linkPage.push(linked.fromPage);
      figures.linkPause.push(linked.pause);
      figures.shownRun.push(await menuRun(browser, url, false));
      figures.hiddenRun.push(await menuRun(browser, url, true));
      if (engine === 'chromium') {
        const floor = await undrivenFloor();
        figures.floorScript.push(floor.script);
        figures.floorFrame.push(floor.frame);
        figures.fileFloorScript.push((await undrivenFloor(true)).script);
      }
      loads.push(load());
    }
  });
  return { figures, version, loads };
}

function table(page, results) {
  const ms = (value) => `${Math.round(value)} ms`;
  const s = (value) => `${(value / 1000).toFixed(2)} s`;
  const spread = (values, unit) => (values.length > 1
    ? `${unit(median(values))} (${unit(Math.min(...values))} to ${unit(Math.max(...values))})`
    : unit(values[0]));
  const names = Object.keys(results);
  const rows = [
    ['figure', ...names, 'limit'],
    ['---', ...names.map(() => '--:'), '--:'],
    [`the page's ${page.count} files, uncompressed`,
      ...names.map(() => `${page.total.toLocaleString('en')} bytes`), '1 MB'],
    ['the same, each gzipped -9', ...names.map(() => `${page.gzipped.toLocaleString('en')} bytes`),
      ''],
  ];
  const figure = (name, key, unit, limit) => rows.push([name, ...names.map((engine) =>
    (results[engine].figures[key].length ? spread(results[engine].figures[key], unit) : '')),
  limit]);
  figure(`navigation to the first prompt on the screen (median of ${navigations})`, 'prompt', ms,
    '200 ms');
  figure('oddfirst 255 x 255 typed, pasted at once: to the last line on the screen', 'paste', s,
    '0.5 s Chromium, 1 s others');
  figure('the same: the longest time without a frame', 'pastePause', ms, '100 ms');
  figure('1 MB link: from the navigation to the program\'s end', 'link', s, '1.5 s');
  figure('the same, from the document\'s arrival', 'linkPage', s, '');
  figure('the same: the longest time without a frame', 'linkPause', ms, '100 ms');
  figure('palinum\'s menu answered 200,000 times by a link: to the program\'s end', 'shownRun', s,
    '');
  figure('the same in a hidden page', 'hiddenRun', s, '2 x the shown');
  figure('1 MB link to a page of one script: from the navigation to the script', 'floorScript', s,
    '');
  figure('the same: to its first frame', 'floorFrame', s, '');
  figure('1 MB link to a page of one script in a file of its own: to the script', 'fileFloorScript',
    s, '');
  const lines = rows.map((row) => `| ${row.join(' | ')} |`);
  lines.push('', `Median (range) of ${runs} runs; node ${process.version}.`);
  for (const engine of names) {
    const { version, loads } = results[engine];
    lines.push(`${engine}: ${version}; load average ${loads.join(', ')} before and after each run.`);
  }
  return lines.join('\n');
}

async function main() {
  const unknown = chosen.filter((engine) => !engines.includes(engine));
  if (!pageDir || unknown.length || !(runs > 0)) {
    console.error('usage: bench/web.js <page dir> [--runs=N] [chromium] [firefox] [webkit]');
    process.exitCode = 2;
    return;
  }
  const url = pathToFileURL(path.join(pageDir, 'index.html')).href;
  const results = {};
  for (const engine of chosen.length ? chosen : engines) {
    results[engine] = await measure(engine, url);
  }
  console.log(table(sizes(), results));
}

main().catch((error) => {
  console.error(`bench/web.js: ${error.stack}`);
  process.exitCode = 1;
});
