// SPDX-License-Identifier: MIT
// The page's figures, run by bench/web: its size, the time from navigation to the first prompt,
// and a typed 255 x 255 oddfirst session pasted at once. Figures only: nothing passes or fails.
//
//   node bench/web.js <page dir> [chromium|firefox]   (Chromium when not named)
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const zlib = require('zlib');
const { pathToFileURL } = require('url');
const { withEngine } = require('../tests/web/browsers.js');

const [pageDir, engine = 'chromium'] = process.argv.slice(2);
const runs = 10;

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

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor((values.length - 1) / 2)];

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

async function main() {
  const page = sizes();
  const url = pathToFileURL(path.join(pageDir, 'index.html')).href;
  const firstPrompt = [];
  const loadBefore = os.loadavg()[0].toFixed(1);
  await withEngine(engine, async (browser) => {
    // One open tab navigated again and again, as by a link: a new tab would add the start of a
    // renderer process, which is the browser's cost, not the page's.
    const tab = await browser.newPage();
    for (let i = 0; i <= runs; i += 1) {
      await tab.goto(`${url}?program=palinum&run=${i}`, { waitUntil: 'domcontentloaded' });
      const at = await whenShown(tab, 'Выбор:');
      if (i > 0) firstPrompt.push(at);  // the first one warms the browser's caches
    }

    await tab.goto(`${url}?program=oddfirst`);
    await whenShown(tab, 'Выбор:');
    const lastLine = lastMatrixLine();
    const input = matrixInput();
    const pasted = await tab.evaluate((text) => {
      const area = document.querySelector('.xterm-helper-textarea');
      const data = new DataTransfer();
      data.setData('text/plain', text);
      const event = new ClipboardEvent('paste', { clipboardData: data, bubbles: true });
      const start = performance.now();
      // Firefox gives a paste event made by a page no data: there the event carries it as a
      // property of its own, which the page reads the same way.
      if (event.clipboardData?.getData('text/plain') !== text) {
        Object.defineProperty(event, 'clipboardData', { value: data });
      }
      area.dispatchEvent(event);
      return start;
    }, input);
    const shown = await whenShown(tab, lastLine.slice(-60));
    const load = os.loadavg()[0].toFixed(1);
    const ms = (time) => `${time.toFixed(0)} ms`;
    const rows = [
      ['figure', 'value', 'limit'],
      ['---', '--:', '--:'],
      [`the page's ${page.count} files, uncompressed`, `${page.total.toLocaleString('en')} bytes`,
        '1,000,000'],
      ['the same, each gzipped -9', `${page.gzipped.toLocaleString('en')} bytes`, ''],
      [`navigation to the first prompt on screen, median of ${runs}`, ms(median(firstPrompt)),
        '200 ms'],
      ['the same, fastest and slowest',
        `${ms(Math.min(...firstPrompt))}, ${ms(Math.max(...firstPrompt))}`, ''],
      ['oddfirst 255 x 255 typed, pasted at once: paste to the last line on screen',
        `${((shown - pasted) / 1000).toFixed(2)} s`, '1 s'],
    ];
    for (const row of rows) console.log(`| ${row.join(' | ')} |`);
    console.log(`\n${await browser.version()}, headless; node ${process.version};` +
      ` load average ${loadBefore} before, ${load} after.`);
  });
}

main().catch((error) => {
  console.error(`bench/web.js: ${error.stack}`);
  process.exitCode = 1;
});
