// SPDX-License-Identifier: MIT
// A fresh headless Chromium for the page's tests and its figures (bench/web.js): the system's own,
// started by puppeteer-core (no browser of its own downloaded), with a profile in a temporary
// folder of its own and none of the background connections that a machine without a network
// refuses by the dozen.
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const puppeteer = require('puppeteer-core');

const flags = ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync'];

/** Runs body(browser, work) in a new Chromium; work is a temporary folder, removed afterwards. */
async function withChromium(executablePath, body) {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'chromium-'));
  const browser = await puppeteer.launch({
    executablePath,
    headless: true,
    userDataDir: path.join(work, 'profile'),
    args: flags,
  });
  try {
    return await body(browser, work);
  } finally {
    await browser.close();
    fs.rmSync(work, { recursive: true, force: true });
  }
}

module.exports = { withChromium };
