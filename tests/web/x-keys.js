#!/usr/bin/env node
// SPDX-License-Identifier: MIT
// The page's copy and paste keys as the X server gives them (xdotool), in a browser's window in an
// Xvfb display of its own: what the browser lets the page have. A driver's keys (CDP, WebDriver)
// never reach the browser's own shortcuts, so the browser test cannot tell whether Ctrl+Shift+C
// would open the developer tools; these keys are a person's. Run by hand, not by ctest (a window
// of each engine, the X server's focus):
//
//   node tests/web/x-keys.js chromium|firefox|webkit build/web/page
//
// For each row: the keys pressed (with palinum's first word selected, or nothing selected), what
// was copied, what the line then holds, whether the browser did something of its own (its
// developer tools took the keyboard or part of the window), and that the keys reached the page.
// Exit status 1 if a row is not as the page means it.
'use strict';
const path = require('path');
const { pathToFileURL } = require('url');
const { engines, withEngine } = require('./browsers.js');

const [engine, pageDir] = process.argv.slice(2);
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// [keys (xdotool's names), whether the first word is selected, what is copied, the line after].
const rows = [
  ['ctrl+shift+c', true, 'Выберите', ''],
  ['ctrl+shift+c ctrl+shift+v', true, 'Выберите', 'Выберите'],
  ['ctrl+Insert shift+Insert', true, 'Выберите', 'Выберите'],
  ['ctrl+c ctrl+v', true, 'Выберите', 'Выберите'],
  ['ctrl+shift+c', false, '', ''],
  ['ctrl+c', false, '', ''],
  // Ctrl+C with the first word selected, then the second row's first word selected with the mouse
  // (the primary selection) and a middle click: the line gets the primary selection. Firefox
  // pastes nothing on it, on the page before these keys as now: it takes no primary selection
  // from the text that xterm.js selects in its input.
  ['ctrl+c middle-click', true, 'Выберите', { chromium: 'введите', firefox: '', webkit: 'введите' }],
];

/** The page's state as the row ends: copies, the line typed, the window and its focus. */
function look() {
  const rows = document.querySelector('.xterm-rows').textContent;
  return {
    copied: window.copied.join('|'),
    keydowns: window.keydowns,
    line: rows.slice(rows.lastIndexOf('Выбор:') + 6).trim(),
    window: `${window.innerWidth}x${window.innerHeight}`,
    focused: document.hasFocus(),
  };
}

/** The second row's first word selected with the mouse, then a middle click under it. */
async function middleClick(page) {
  const cell = await page.evaluate(() => {
    const box = document.querySelector('.xterm-screen').getBoundingClientRect();
    const { cols, rows } = window.pageParts.terminal;
    window.pageParts.terminal.clearSelection();
    return { x: window.screenX + (window.outerWidth - window.innerWidth) / 2 + box.left,
      y: window.screenY + window.outerHeight - window.innerHeight + box.top,
      width: box.width / cols, height: box.height / rows };
  });
  const at = (column, row) => [cell.x + cell.width * column, cell.y + cell.height * row]
    .map((value) => String(Math.round(value)));
  await page.xdotool('mousemove', '--sync', ...at(0.2, 1.5), 'mousedown', '1');
  await page.xdotool('mousemove', '--sync', ...at(6.8, 1.5), 'mouseup', '1');
  await sleep(300);
  await page.xdotool('mousemove', '--sync', ...at(20, 3.5), 'click', '2');
}

async function row(browser, [keys, selected, copied, lines]) {
  const line = typeof lines === 'string' ? lines : lines[engine];
  const page = await browser.newPage();
  const url = new URL(pathToFileURL(path.join(path.resolve(pageDir), 'index.html')));
  url.search = '?program=palinum';
  await page.goto(url.href);
  for (let tries = 0; !await page.evaluate(() =>
    document.querySelector('.xterm-rows')?.textContent.includes('Выбор:')); tries += 1) {
    if (tries > 200) throw new Error('the page did not show palinum\'s menu');
    await sleep(50);
  }
  await page.clickHeading();
  await sleep(300);
  const before = await page.evaluate((select) => {
    window.copied = [];
    window.keydowns = 0;
    window.addEventListener('keydown', () => { window.keydowns += 1; }, true);
    document.addEventListener('copy', (event) => {
      window.copied.push(event.clipboardData.getData('text/plain'));
    });
    const { terminal } = window.pageParts;
    terminal.focus();
    if (select) terminal.select(0, 0, 8);
    return `${window.innerWidth}x${window.innerHeight}`;
  }, selected);
  const [keyNames, click] = keys.split(' middle-click');
  await page.xdotool('key', '--delay', '150', ...keyNames.split(' '));
  if (click !== undefined) await middleClick(page);
  await sleep(1500);
  const seen = await page.evaluate(look);
  await page.close();
  const own = seen.window !== before || !seen.focused;
  const ok = seen.keydowns > 0 && seen.copied === copied && seen.line === line && !own;
  console.log(`${engine} ${keys.padEnd(26)} ${selected ? 'selected' : 'nothing '} copied ` +
    `'${seen.copied}', line '${seen.line}', the browser's own: ` +
    `${own ? `yes (window ${before} -> ${seen.window}, focus ${seen.focused})` : 'none'}, ` +
    `${seen.keydowns} keydowns reached the page` +
    `${ok ? '' : '  NOT AS MEANT'}`);
  return ok;
}

async function main() {
  if (!engines.includes(engine) || !pageDir) {
    console.error('usage: x-keys.js chromium|firefox|webkit <page dir>');
    return 2;
  }
  let failed = 0;
  await withEngine(engine, async (browser) => {
    for (const entry of rows) if (!await row(browser, entry)) failed += 1;
  }, { windowed: true });
  return failed ? 1 : 0;
}

main().then((code) => { process.exitCode = code; }, (error) => {
  console.error(`x-keys.js: ${error.stack}`);
  process.exitCode = 1;
});
