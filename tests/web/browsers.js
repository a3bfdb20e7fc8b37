// SPDX-License-Identifier: MIT
// The three browser engines that Debian ships, started fresh for the page's tests and its figures
// (bench/web.js), the system's own binaries, nothing downloaded:
//   chromium  Chromium, headless, driven by puppeteer-core over CDP;
//   firefox   Firefox ESR, headless, driven by puppeteer-core over WebDriver BiDi;
//   webkit    WebKitGTK's MiniBrowser, driven by WebKitWebDriver (classic WebDriver, spoken here
//             over fetch) in an Xvfb display of its own.
// Every engine gives the same kind of page object: puppeteer's Page for the first two, for WebKit a
// small object with the same methods (goto, setViewport, evaluate, evaluateOnNewDocument, $eval,
// $$eval, focus, select, click, tap, keyboard.type/press/down/up, mouse.move/down/up/click,
// screenshot), so that a test is written once for all three; and page.hide(), which hides the page
// as a tab behind another, and page.show(), which shows it again.
// Each page also has pageErrors() (a promise of the page's uncaught errors so far),
// download(selector, name) (a promise of the bytes a click on the button saves under that name)
// and, in Chromium, pressPlaced(key, modifiers) (a key of another layout than US: see below).
//
// Binaries: CHROMIUM, FIREFOX, MINIBROWSER, WEBKIT_DRIVER, XVFB, XDOTOOL (the X server's keys and
// clicks), SETXKBMAP (its keyboard layout) in the environment, or Debian's paths.
'use strict';
const { execFile, spawn } = require('child_process');
const fs = require('fs');
const net = require('net');
const os = require('os');
const path = require('path');
const puppeteer = require('puppeteer-core');

const engines = ['chromium', 'firefox', 'webkit'];

const binaries = {
  chromium: () => process.env.CHROMIUM || '/usr/bin/chromium',
  firefox: () => process.env.FIREFOX || '/usr/bin/firefox-esr',
  webkit: () => process.env.MINIBROWSER || miniBrowser(),
  webkitDriver: () => process.env.WEBKIT_DRIVER || 'WebKitWebDriver',
  xvfb: () => process.env.XVFB || 'Xvfb',
  xdotool: () => process.env.XDOTOOL || 'xdotool',
  setxkbmap: () => process.env.SETXKBMAP || 'setxkbmap',
};

// No background connections: a machine without a network refuses them by the dozen.
const chromiumFlags = ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic',
  '--no-first-run', '--disable-background-networking', '--disable-component-update',
  '--disable-sync'];
// Nor the list of downloads that opens over the page and takes its focus.
const firefoxPrefs = {
  'app.update.enabled': false,
  'browser.download.alwaysOpenPanel': false,
  'browser.safebrowsing.malware.enabled': false,
  'browser.safebrowsing.phishing.enabled': false,
  'network.captive-portal-service.enabled': false,
  'network.connectivity-service.enabled': false,
};

/** Debian's MiniBrowser: /usr/lib/<multiarch>/webkit2gtk-4.<n>/MiniBrowser, the newest. */
function miniBrowser() {
  const found = fs.readdirSync('/usr/lib').filter((arch) => arch.endsWith('-linux-gnu'))
    .flatMap((arch) => fs.readdirSync(path.join('/usr/lib', arch))
      .filter((name) => /^webkit2gtk-4\.\d$/.test(name))
      .map((name) => path.join('/usr/lib', arch, name, 'MiniBrowser')))
    .filter((file) => fs.existsSync(file)).sort();
  return found.pop() ?? 'MiniBrowser';
}

/**
 * Runs body(browser, work) in a new browser of the engine; work is a temporary folder, removed
 * afterwards. browser.newPage() opens a page in a context of its own (a window of its own in
 * WebKit), page.close() closes it.
 *
 * wishes are the user's settings that the pages see, each where the engine can be told it:
 *   reducedMotion  prefers-reduced-motion: reduce (Chromium by emulation, Firefox by its
 *                  preference, WebKitGTK by GTK's setting that turns animations off);
 *   forcedColors   forced-colors: active, a high contrast theme (Chromium by emulation, Firefox by
 *                  its preference to use the system's colours always; WebKitGTK has no such mode);
 *   windowed       Chromium and Firefox in windows of an Xvfb display of their own, not headless,
 *                  as WebKit always is: there page.xdotool(...args) gives the page the X server's
 *                  own keys and clicks, which the browser takes as a person's;
 *   layout         the keyboard layout of that display ('ru': xdotool's key of a Cyrillic keysym
 *                  is then the key of that letter's place, as on a Russian keyboard);
 *   javaScriptOff  JavaScript turned off (Chromium by CDP, Firefox by its preference
 *                  javascript.enabled, MiniBrowser by its setting enable-javascript); the driver's
 *                  own scripts still run, the page's do not.
 */
async function withEngine(engine, body, wishes = {}) {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), `${engine}-`));
  const browser = await launch(engine, work, wishes);
  try {
    return await body(browser, work);
  } finally {
    await browser.close();
    fs.rmSync(work, { recursive: true, force: true });
  }
}

async function launch(engine, work, wishes) {
  if (engine === 'webkit') return launchWebKit(work, wishes);
  const prefs = {
    ...firefoxPrefs,
    ...(wishes.reducedMotion ? { 'ui.prefersReducedMotion': 1 } : {}),
    ...(wishes.forcedColors ? { 'browser.display.document_color_use': 2 } : {}),
    ...(wishes.javaScriptOff ? { 'javascript.enabled': false } : {}),
  };
  const emulated = [
    ...(wishes.reducedMotion ? [{ name: 'prefers-reduced-motion', value: 'reduce' }] : []),
    ...(wishes.forcedColors ? [{ name: 'forced-colors', value: 'active' }] : []),
  ];
  const xvfb = wishes.windowed ? await startXvfb(wishes.layout) : null;
  const windowed = xvfb ? { headless: false, defaultViewport: null,
    env: { ...process.env, DISPLAY: xvfb.display } } : { headless: true };
  let browser;
  try {
    // Chromium throttles a hidden page's timers as it does for its users: puppeteer's own flags
    // would turn that off.
    browser = await puppeteer.launch(engine === 'chromium'
      ? { executablePath: binaries.chromium(), ...windowed, userDataDir: path.join(work, 'profile'),
        args: xvfb ? [...chromiumFlags.filter((flag) => flag !== '--headless'),
          '--ozone-platform=x11'] : chromiumFlags,
        ignoreDefaultArgs: ['--disable-background-timer-throttling',
          '--disable-backgrounding-occluded-windows', '--disable-renderer-backgrounding'] }
      : { browser: 'firefox', executablePath: binaries.firefox(), ...windowed,
        extraPrefsFirefox: prefs });
  } catch (error) {
    if (xvfb) await stop(xvfb.process);
    throw error;
  }
  let pages = 0;
  return {
    engine,
    version: () => browser.version(),
    async newPage() {
      const downloads = path.join(work, `downloads-${pages += 1}`);
      fs.mkdirSync(downloads);
      const context = await browser.createBrowserContext({
        downloadBehavior: { policy: 'allow', downloadPath: downloads },
      });
      const page = await context.newPage();
      if (engine === 'chromium' && emulated.length) {
        const session = await page.createCDPSession();
        await session.send('Emulation.setEmulatedMedia', { features: emulated });
      }
      if (engine === 'chromium' && wishes.javaScriptOff) await page.setJavaScriptEnabled(false);
      page.close = () => context.close();
      // The page hidden, as a tab behind another or a window made an icon: Chromium's window
      // minimized, in Firefox another tab of the window brought to the front.
      // page.show() shows it again.
      const windowState = async (state) => {
        const session = await page.createCDPSession();
        const { windowId } = await session.send('Browser.getWindowForTarget');
        await session.send('Browser.setWindowBounds', { windowId, bounds: { windowState: state } });
      };
      page.hide = async () => {
        if (engine === 'chromium') await windowState('minimized');
        else await (await context.newPage()).bringToFront();
      };
      page.show = async () => {
        if (engine === 'chromium') await windowState('normal');
        else await page.bringToFront();
      };
      const errors = [];
      page.on('pageerror', (error) => errors.push(error.message));
      page.pageErrors = async () => errors;
      if (engine === 'chromium') page.pressPlaced = cdpPlacedKey(page);
      if (xvfb) onXServer(page, xvfb.display);
      page.download = async (selector, name) => {
        await page.click(selector);
        const file = path.join(downloads, name);
        // Chromium writes <name>.crdownload and renames it; Firefox writes <name>.part beside it.
        await waitUntil(`${name} should be saved`, () => fs.existsSync(file) &&
          !fs.readdirSync(downloads).some((saved) => /\.(crdownload|part)$/.test(saved)));
        const bytes = fs.readFileSync(file);
        fs.rmSync(file);
        return bytes;
      };
      return page;
    },
    async close() {
      await browser.close();
      if (xvfb) await stop(xvfb.process);
    },
  };
}

/**
 * A page in a window of the X display: page.xdotool(...args) runs xdotool there, and
 * page.clickHeading() gives the page the X server's focus by a click on its heading.
 */
function onXServer(page, display) {
  page.xdotool = (...args) => xdotool(display, args);
  page.clickHeading = async () => {
    const [x, y] = await page.evaluate(() => {
      const box = document.querySelector('h1').getBoundingClientRect();
      return [window.screenX + (window.outerWidth - window.innerWidth) / 2 + box.left + 10,
        window.screenY + window.outerHeight - window.innerHeight + box.top + box.height / 2];
    });
    await page.xdotool('mousemove', '--sync', String(Math.round(x)), String(Math.round(y)),
      'click', '1');
  };
}

/** xdotool with its arguments on an X display, as a promise. */
function xdotool(display, args) {
  return new Promise((resolve, reject) => {
    const child = spawn(binaries.xdotool(), args,
      { stdio: 'ignore', env: { ...process.env, DISPLAY: display } });
    child.on('error', (error) => reject(new Error(`${binaries.xdotool()}: ${error.message} ` +
      '(Debian: apt-get install xdotool)')));
    child.on('exit', (code) => (code === 0 ? resolve()
      : reject(new Error(`xdotool ${args.join(' ')}: exit status ${code}`))));
  });
}

// A key of a layout other than US, as the browser gives it to the page: its character (key), its
// place (code, the US key there) and the legacy keyCode (the US key's), with the modifiers held:
// pressPlaced({ key: 'с', code: 'KeyC', keyCode: 67 }, ['Control']) is Ctrl+C on the Russian
// layout. Chromium takes such a key over CDP as the keyboard's (a trusted event), with all that the
// browser then does (a copy, a paste). WebDriver's key actions carry a character alone, at its US
// place: Firefox gives a Cyrillic letter no code and keyCode 0, WebKitGTK no key at all
// ('Unidentified'). There such a key is the X server's, with the layout's wish (xdotool's key of a
// Cyrillic keysym, page.xdotool), as a person's keyboard gives it.
const modifierKeys = {
  Alt: { code: 'AltLeft', keyCode: 18, bit: 1 },
  Control: { code: 'ControlLeft', keyCode: 17, bit: 2 },
  Meta: { code: 'MetaLeft', keyCode: 91, bit: 4 },
  Shift: { code: 'ShiftLeft', keyCode: 16, bit: 8 },
};

function cdpPlacedKey(page) {
  let session = null;
  return async ({ key, code, keyCode }, modifiers = []) => {
    session ??= await page.createCDPSession();
    const send = (type, fields, held) => session.send('Input.dispatchKeyEvent',
      { type, ...fields, windowsVirtualKeyCode: fields.keyCode, modifiers: held });
    let held = 0;
    for (const name of modifiers) {
      held |= modifierKeys[name].bit;
      await send('rawKeyDown', { key: name, ...modifierKeys[name] }, held);
    }
    const text = key.length === 1 && !(held & 7) ? key : undefined;
    await send(text ? 'keyDown' : 'rawKeyDown', { key, code, keyCode, text }, held);
    await send('keyUp', { key, code, keyCode }, held);
    for (const name of [...modifiers].reverse()) {
      held &= ~modifierKeys[name].bit;
      await send('keyUp', { key: name, ...modifierKeys[name] }, held);
    }
  };
}

async function waitUntil(what, test, patience = 15000) {
  const until = Date.now() + patience;
  while (!await test()) {
    if (Date.now() > until) throw new Error(`${what}, but it did not happen`);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

// --- WebKit: MiniBrowser through WebKitWebDriver, in Xvfb ----------------------------------------

/**
 * A child process in a process group of its own, which stop() ends with whatever it started; so
 * does the end of this process, should the browser not have been closed.
 */
function start(command, args, options) {
  const child = spawn(command, args, { detached: true, ...options });
  child.on('error', () => {});
  const end = () => {
    try {
      process.kill(-child.pid, 'SIGTERM');
    } catch {
      // already gone
    }
  };
  process.once('exit', end);
  child.once('exit', () => process.off('exit', end));
  return child;
}

function stop(child) {
  if (child.exitCode !== null || child.signalCode !== null) return Promise.resolve();
  return new Promise((resolve) => {
    child.once('exit', resolve);
    try {
      process.kill(-child.pid, 'SIGTERM');
    } catch {
      resolve();
    }
  });
}

/**
 * Xvfb on the first free display, with the keyboard layout given (setxkbmap's name) or its own (US);
 * it writes the display's number once it takes connections.
 */
async function startXvfb(layout) {
  // An X server resets its keyboard when its last client leaves, as setxkbmap does: not this one.
  const xvfb = await startDisplay(layout ? ['-noreset'] : []);
  if (!layout) return xvfb;
  try {
    await run(binaries.setxkbmap(), ['-display', xvfb.display, layout]);
  } catch (error) {
    await stop(xvfb.process);
    throw error;
  }
  return xvfb;
}

/** A command run to its end, as a promise that fails with its standard error if the command does. */
function run(command, args) {
  return new Promise((resolve, reject) => {
    execFile(command, args, (error, stdout, stderr) => {
      if (error) reject(new Error(`${command} ${args.join(' ')}: ${stderr || error.message}`));
      else resolve(stdout);
    });
  });
}

function startDisplay(options) {
  const xvfb = start(binaries.xvfb(),
    ['-displayfd', '3', '-screen', '0', '1280x1024x24', '-nolisten', 'tcp', ...options],
    { stdio: ['ignore', 'ignore', 'pipe', 'pipe'] });
  let errors = '';
  xvfb.stderr.on('data', (data) => { errors += data; });
  return new Promise((resolve, reject) => {
    let text = '';
    xvfb.stdio[3].on('data', (data) => {
      text += data;
      if (text.includes('\n')) resolve({ process: xvfb, display: `:${text.trim()}` });
    });
    xvfb.on('exit', () => reject(new Error(`Xvfb did not start: ${errors}`)));
  });
}

function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

// WebDriver's codes for the keys that puppeteer names.
const keyCodes = {
  Backspace: '\uE003', Tab: '\uE004', Enter: '\uE007', Shift: '\uE008', Control: '\uE009',
  Alt: '\uE00A', Escape: '\uE00C', PageUp: '\uE00E', PageDown: '\uE00F', End: '\uE010',
  Home: '\uE011', ArrowLeft: '\uE012', ArrowUp: '\uE013', ArrowRight: '\uE014',
  ArrowDown: '\uE015', Insert: '\uE016', Delete: '\uE017',
  ...Object.fromEntries(Array.from({ length: 12 },
    (_, n) => [`F${n + 1}`, String.fromCharCode(0xe031 + n)])),
};
const keyCode = (key) => keyCodes[key] ?? key;

// The page's uncaught errors, kept in the page from the moment this runs: classic WebDriver runs
// nothing before the page's own scripts, so an error while it loads is not among them.
function watchErrors() {
  if (window.pageErrors) return;
  window.pageErrors = [];
  window.addEventListener('error', (event) => window.pageErrors.push(event.message));
  window.addEventListener('unhandledrejection', (event) =>
    window.pageErrors.push(String(event.reason)));
}

async function launchWebKit(work, wishes) {
  const xvfb = await startXvfb(wishes.layout);
  const port = await freePort();
  const env = { ...process.env, DISPLAY: xvfb.display };
  if (wishes.reducedMotion) {
    env.XDG_CONFIG_HOME = path.join(work, 'config');
    fs.mkdirSync(path.join(env.XDG_CONFIG_HOME, 'gtk-3.0'), { recursive: true });
    fs.writeFileSync(path.join(env.XDG_CONFIG_HOME, 'gtk-3.0', 'settings.ini'),
      '[Settings]\ngtk-enable-animations=false\n');
  }
  const driver = start(binaries.webkitDriver(), [`--port=${port}`], { stdio: 'ignore', env });
  const base = `http://127.0.0.1:${port}`;
  async function call(method, url, body) {
    const response = await fetch(base + url, {
      method,
      headers: { 'content-type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const answer = await response.json();
    if (!response.ok) {
      const { error, message } = answer.value ?? {};
      throw new Error(`WebDriver ${method} ${url}: ${error}: ${message}`);
    }
    return answer.value;
  }
  const closeAll = async () => {
    await stop(driver);
    await stop(xvfb.process);
  };
  try {
    await waitUntil('WebKitWebDriver should take connections',
      () => call('GET', '/status').then((status) => status.ready, () => false));
    const { sessionId, capabilities } = await call('POST', '/session', {
      capabilities: {
        alwaysMatch: {
          'webkitgtk:browserOptions': { binary: binaries.webkit(), args: ['--automation',
            ...(wishes.javaScriptOff ? ['--enable-javascript=false'] : [])] },
        },
      },
    });
    const session = (method, url, body) => call(method, `/session/${sessionId}${url}`, body);
    // A closed page's window is kept for the next page: WebDriver ends a session with its last
    // window.
    let current = await session('GET', '/window');
    const free = [current];
    return {
      engine: 'webkit',
      version: async () => `MiniBrowser (WebKitGTK ${capabilities.browserVersion})`,
      async newPage() {
        const handle = free.pop() ??
          (await session('POST', '/window/new', { type: 'window' })).handle;
        const inWindow = async (method, url, body) => {
          if (current !== handle) {
            await session('POST', '/window', { handle });
            current = handle;
          }
          return session(method, url, body);
        };
        const page = webDriverPage(inWindow, xvfb.display);
        // The window made an icon, which hides its page, and given its place back; a window is
        // shown again before a later page takes it.
        let rect = null;
        page.hide = async () => {
          rect = await inWindow('GET', '/window/rect');
          await inWindow('POST', '/window/minimize', {});
        };
        page.show = async () => {
          if (rect) await inWindow('POST', '/window/rect', { width: rect.width, height: rect.height });
          rect = null;
        };
        await page.goto('about:blank');
        page.close = async () => {
          await page.show();
          free.push(handle);
        };
        return page;
      },
      async close() {
        await session('DELETE', '').catch(() => {});
        await closeAll();
      },
    };
  } catch (error) {
    await closeAll();
    throw error;
  }
}

// $eval and $$eval in the page: fn, given as its source, called with the element(s) and the rest.
function onElements(selector, all, fn, ...rest) {
  const elements = all
    ? [...document.querySelectorAll(selector)] : document.querySelector(selector);
  return new Function(`return ${fn}`)()(elements, ...rest);
}

/**
 * A click of the middle button at a place in the page, as the X server's own (xdotool, in the
 * page's display): WebKitWebDriver's middle button comes to the page as a mousedown of the middle
 * button and a mouseup of the left one, on which WebKitGTK pastes nothing. The page's place on the
 * screen is the window's, under the browser's toolbar.
 */
async function xMiddleClick(evaluate, display, x, y) {
  const [left, top] = await evaluate(() => [
    window.screenX + (window.outerWidth - window.innerWidth) / 2,
    window.screenY + window.outerHeight - window.innerHeight]);
  const place = [left + x, top + y].map((value) => String(Math.round(value)));
  await xdotool(display, ['mousemove', '--sync', ...place, 'click', '2']);
}

/** A page in one WebDriver window, with the methods of puppeteer's Page that the tests use. */
function webDriverPage(session, display) {
  // The function runs in the page as a promise's body: WebDriver waits for what it gives.
  const evaluate = (fn, ...args) => session('POST', '/execute/async', {
    script: `const done = arguments[arguments.length - 1];
      Promise.resolve().then(() => (${fn}).apply(null, [].slice.call(arguments, 0, -1)))
        .then(done, (error) => done({ evaluateError: String(error && error.stack || error) }));`,
    args,
  }).then((value) => {
    if (value && value.evaluateError) throw new Error(value.evaluateError);
    return value;
  });
  const element = async (selector) => {
    const found = await session('POST', '/element', { using: 'css selector', value: selector });
    return Object.values(found)[0];
  };
  const keys = (actions) => session('POST', '/actions',
    { actions: [{ type: 'key', id: 'keyboard', actions }] });
  const pointer = (actions) => session('POST', '/actions', { actions: [{
    type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' }, actions }] });
  const buttons = { left: 0, middle: 1, right: 2 };
  // Scripts to run in every document the page opens. Classic WebDriver runs nothing before the
  // page's own scripts: these run once the document has loaded.
  const atStart = [];
  const page = {
    async goto(url) {
      // Nothing runs in the window until it shows the new document, loaded: a document left from
      // before (a window is used again) must never be read for it. The old one is marked, as the
      // new one's address may be its own by then (a page may replace it at once).
      // (about:blank, which the window opens with, may be kept as the same document.)
      const blank = url === 'about:blank';
      if (!blank) await evaluate(() => { window.leftBehind = true; }).catch(() => {});
      await session('POST', '/url', { url });
      await waitUntil(`${url.slice(0, 200)} should be loaded`, () => evaluate(() =>
        [window.leftBehind, window.location.href, document.readyState])
        .then(([left, href, readyState]) => readyState === 'complete' &&
          (blank ? href === url : left !== true)));
      await evaluate(watchErrors);
      for (const fn of atStart) await evaluate(fn);
    },
    evaluateOnNewDocument: async (fn) => { atStart.push(fn); },
    url: () => session('GET', '/url'),
    // WebKitGTK emulates no phone: the window is sized so that the layout viewport is as asked.
    async setViewport({ width, height }) {
      await session('POST', '/window/rect', { width, height });
      const [innerWidth, innerHeight] =
        await evaluate(() => [window.innerWidth, window.innerHeight]);
      if (innerWidth !== width || innerHeight !== height) {
        await session('POST', '/window/rect',
          { width: 2 * width - innerWidth, height: 2 * height - innerHeight });
      }
    },
    evaluate,
    $eval: (selector, fn, ...args) => evaluate(onElements, selector, false, String(fn), ...args),
    $$eval: (selector, fn, ...args) => evaluate(onElements, selector, true, String(fn), ...args),
    focus: (selector) => evaluate((s) => document.querySelector(s).focus(), selector),
    // As puppeteer's: the option chosen, and the events of a choice made by hand.
    select: (selector, value) => evaluate((s, chosen) => {
      const element = document.querySelector(s);
      element.value = chosen;
      element.dispatchEvent(new Event('input', { bubbles: true }));
      element.dispatchEvent(new Event('change', { bubbles: true }));
      return [element.value];
    }, selector, value),
    async click(selector) {
      await session('POST', `/element/${await element(selector)}/click`, {});
    },
    tap(selector) {
      return page.click(selector);
    },
    keyboard: {
      type: (text) => keys([...text].flatMap((key) =>
        [{ type: 'keyDown', value: key }, { type: 'keyUp', value: key }])),
      press: (key) => keys([{ type: 'keyDown', value: keyCode(key) },
        { type: 'keyUp', value: keyCode(key) }]),
      down: (key) => keys([{ type: 'keyDown', value: keyCode(key) }]),
      up: (key) => keys([{ type: 'keyUp', value: keyCode(key) }]),
    },
    // As puppeteer's mouse: at a place in the viewport, in CSS pixels.
    mouse: {
      move: (x, y) => pointer([{ type: 'pointerMove', x: Math.round(x), y: Math.round(y),
        origin: 'viewport', duration: 0 }]),
      down: ({ button = 'left' } = {}) =>
        pointer([{ type: 'pointerDown', button: buttons[button] }]),
      up: ({ button = 'left' } = {}) => pointer([{ type: 'pointerUp', button: buttons[button] }]),
      async click(x, y, { button = 'left' } = {}) {
        if (button === 'middle') return xMiddleClick(evaluate, display, x, y);
        await page.mouse.move(x, y);
        await page.mouse.down({ button });
        return page.mouse.up({ button });
      },
    },
    async screenshot({ path: file }) {
      fs.writeFileSync(file, Buffer.from(await session('GET', '/screenshot'), 'base64'));
    },
    // WebKitGTK under WebDriver saves no downloads: the bytes are taken from the blob that the
    // click makes, under the name the page gives the link.
    async download(selector, name) {
      await evaluate(() => {
        window.savedBlobs = [];
        const createObjectURL = URL.createObjectURL;
        URL.createObjectURL = (blob) => {
          const url = createObjectURL(blob);
          window.savedBlobs.push({ url, blob });
          return url;
        };
        HTMLAnchorElement.prototype.click = function click() {
          const saved = window.savedBlobs.find((entry) => entry.url === this.href);
          if (saved) saved.name = this.download;
        };
      });
      await page.click(selector);
      const saved = await evaluate(async (wanted) => {
        const entry = window.savedBlobs.find((blob) => blob.name === wanted);
        if (!entry) return null;
        const bytes = new Uint8Array(await entry.blob.arrayBuffer());
        return Array.from(bytes);
      }, name);
      if (!saved) throw new Error(`${name} was not saved`);
      return Buffer.from(saved);
    },
    pageErrors: () => evaluate(() => window.pageErrors ?? []),
    on() {},
  };
  onXServer(page, display);
  return page;
}

module.exports = { engines, withEngine, binaries, chromiumFlags };
