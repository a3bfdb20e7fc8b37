// SPDX-License-Identifier: MIT
// The page's controls: the terminal, the choice of program, the run (run.js) and how it stands or
// ended, the link that types the run's input again (also in the address bar, so that a reload
// replays the run), and the downloads of the bytes written.
//
// index.html?program=palinum&input=2%0A%0A starts palinum and hands its input a line at a time,
// each when the program reads, as if typed.
import { linkLimit } from './address.js';
import { programs } from '@console/programs';
import { Terminal } from '@xterm/xterm';
import { followStyleElements } from './adopted-styles.js';
import { accessibilityView, liveRegion, screenElement, viewportElement } from './xterm-parts.js';
import { Run } from './run.js';
import { TerminalScreen } from './terminal-screen.js';
import { pageScheduler } from './scheduler.js';
import { loadProgram } from './program.js';
import { cp866Encode } from './cp866.js';
import { engineOf, keyAction, pasteSource } from './keys.js';
import { cursorBlinks } from './cursor.js';

const picker = document.getElementById('program');
const statusLine = document.getElementById('status');
const link = document.getElementById('link');
const linkNote = document.getElementById('link-note');
const saveInput = document.getElementById('save-input');
const saveOutputs = [document.getElementById('save-stdout'), document.getElementById('save-stderr')];

// The name that assistive technology gives the terminal's input, and what it says when the output
// is too long to read out, in the page's language.
Terminal.strings.promptLabel = 'Ввод в терминал';
Terminal.strings.tooMuchOutput =
  'Вывода слишком много, чтобы прочесть его вслух: читайте строки терминала по одной';
// The cursor blinks while the run takes keys, and never for a user who asks for reduced motion.
const reducedMotion = matchMedia('(prefers-reduced-motion: reduce)');
const terminal = new Terminal({
  screenReaderMode: true,
  rows: 24,
  cols: 80,
  // As many rows as a terminal window keeps, 10,000: each row kept costs the terminal an
  // allocation until it has as many as it keeps, and then none, which is most of what a long
  // run's output costs it. The downloads keep every byte.
  scrollback: 10000,
  cursorBlink: cursorBlinks({ state: 'loading', reducedMotion: reducedMotion.matches }),
  cursorStyle: 'underline',
  fontFamily: 'DejaVu Sans Mono, Consolas, monospace',
});
const terminalBox = document.getElementById('terminal');
terminal.open(terminalBox);
// xterm.js's own styles, which it writes into <style> elements that a Content Security Policy may
// refuse, followed into constructed stylesheets (adopted-styles.js).
followStyleElements(screenElement(terminal));
const terminalScreen = new TerminalScreen(terminal);

// Screen reader mode tells new output through a live region, which xterm.js empties only on a key
// or when the terminal loses the focus, and holds to 20 lines by counting line feeds: a long line
// with none (a link's answer of a million digits) fills it whole, and the browser lays out that
// text again on every frame, for seconds. The page keeps its last 20 rows' worth, which is all
// that a listener would hear of it.
const liveRegionLimit = 20 * 80;
function holdLiveRegion() {
  const region = liveRegion(terminal);
  if (!region) return;
  new MutationObserver(() => {
    const text = region.textContent;
    if (text.length > liveRegionLimit) region.textContent = text.slice(-liveRegionLimit);
  }).observe(region, { childList: true, characterData: true, subtree: true });
}
holdLiveRegion();

// While output floods in far faster than the screen shows it (a long paste, a link of a million
// digits), screen reader mode is off: it makes an event of every character printed, which costs
// such a run much of its time in WebKit and tells a listener nothing more than that there was too
// much to read. Once the screen has caught up, the mode is on again, its view of the screen made
// anew from what the screen holds. The keyboard stays with the terminal: a reader's focus on a row
// of the view that goes goes to the terminal's input.
terminalScreen.onFlood = (flooding) => {
  const view = accessibilityView(terminal);
  const focusInView = view?.contains(document.activeElement);
  terminal.options.screenReaderMode = !flooding;
  if (focusInView) terminal.focus();
  if (!flooding) holdLiveRegion();
};
const tasks = pageScheduler();
terminalScreen.pace = (next) => (tasks.frameDue() ? tasks.later(next) : next());
// A hidden page gives the terminal nothing until it shows again (TerminalScreen.hold).
terminalScreen.hold(document.hidden);
document.addEventListener('visibilitychange', () => terminalScreen.hold(document.hidden));

// The run on screen; a run replaced by a new one is stopped, and all it started with it.
let run = null;

// What the browser test looks at and changes in the page: the terminal, its screen, the run.
window.pageParts = { terminal, terminalScreen, tasks, get run() { return run; } };

// The terminal is as wide as its box: 80 columns, as a text console, or fewer on a narrow screen,
// where longer lines wrap as they would on a narrow console. The run draws its prompt and line
// again at the new width.
let columns = terminal.cols;
function fitColumns() {
  const cell = screenElement(terminal).offsetWidth / terminal.cols;
  const viewport = viewportElement(terminal);
  const style = getComputedStyle(terminalBox);
  const room = terminalBox.clientWidth - parseFloat(style.paddingLeft) -
    parseFloat(style.paddingRight) - (viewport.offsetWidth - viewport.clientWidth);
  if (!(cell > 0)) return;
  const fitting = Math.max(10, Math.min(80, Math.floor(room / cell)));
  if (fitting === columns) return;
  columns = fitting;
  if (run) run.resize(columns);
  else terminalScreen.resize(columns);
}
new ResizeObserver(fitColumns).observe(terminalBox);

// Copy, paste and Tab are the browser's or the page's, not the terminal's (keys.js): Tab moves the
// focus on, out of the terminal (the page must not hold the keyboard; Ctrl+I types a TAB); a paste
// comes to the terminal's paste handler below. The page copies the selection itself where the
// browser would not (Ctrl+Shift+C): WebKit copies only once a beforecopy handler says there is
// something to copy.
const engine = engineOf(navigator.userAgent);
terminal.attachCustomKeyEventHandler((event) => {
  const action = keyAction(event, { selection: terminal.hasSelection() });
  if (action === 'terminal') return true;
  if (event.type === 'keydown' && (action === 'copy' || action === 'nothing')) {
    event.preventDefault();
    if (action === 'copy') document.execCommand('copy');
  }
  return false;
});
terminal.element.addEventListener('beforecopy', (event) => {
  if (terminal.hasSelection()) event.preventDefault();
});

terminal.onData((data) => {
  if (run) run.keys(data);
});

// A paste is the line input's, never xterm.js's keys: every character of it is typed as it is.
// Its text is the paste event's, or, after a middle click in WebKit, the text the browser inserts
// (keys.js): the paste is then left to the browser, and its insertion taken in its place.
let middleButton = false;
let insertionDue = false;
terminalBox.addEventListener('mousedown', (event) => { middleButton = event.button === 1; }, true);
terminalBox.addEventListener('paste', (event) => {
  event.stopImmediatePropagation();
  insertionDue = pasteSource({ engine, middleButton }) === 'insertion';
  middleButton = false;
  if (insertionDue) return;
  event.preventDefault();
  if (run) run.paste(event.clipboardData.getData('text/plain'));
}, true);

// Text that comes with no key pressed (an emoji panel, dictation, some on-screen keyboards) comes
// as an input event alone, which xterm.js in screen reader mode does not take: the page takes it,
// as xterm.js would without that mode (and does, while a flood has the mode off). A key's own text
// comes through xterm.js's keys.
const helper = terminal.textarea;
helper.addEventListener('beforeinput', (event) => {
  if (event.inputType !== 'insertFromPaste' || !insertionDue) return;
  insertionDue = false;
  event.preventDefault();
  if (run) run.paste(event.data ?? event.dataTransfer?.getData('text/plain') ?? '');
});
let keyDown = false;
helper.addEventListener('keydown', () => { keyDown = true; }, true);
helper.addEventListener('keyup', () => { keyDown = false; }, true);
helper.addEventListener('input', (event) => {
  if (event.inputType === 'insertText' && event.data && (!event.composed || !keyDown) && run &&
    terminal.options.screenReaderMode) {
    run.keys(event.data);
  }
});

function setStatus(state, text) {
  statusLine.dataset.state = state;
  statusLine.textContent = text;
}

const stateTexts = {
  loading: 'загружается (loading)',
  running: 'работает (running)',
  waiting: 'ждёт ввода (waiting for input)',
  'waiting-enter': 'ждёт Enter, чтобы завершиться (waiting for Enter to end)',
};

function followCursor() {
  terminal.options.cursorBlink =
    cursorBlinks({ state: run?.state ?? 'stopped', reducedMotion: reducedMotion.matches });
}
reducedMotion.addEventListener('change', followCursor);

/** The status line after the run's state changed on an event (run-states.js). */
function changed(thisRun, event, detail) {
  if (thisRun !== run) return;
  const { name, state } = thisRun;
  followCursor();
  if (state === 'exited') {
    statusLine.dataset.exitStatus = String(detail);
    setStatus('exited', detail === 0
      ? `${name} завершилась: код выхода 0, нормальное завершение (exit status 0)`
      : `${name} завершилась с отказом: код выхода 1, отчёт выше (exit status 1, failure)`);
    showLink();
  } else if (state === 'failed') {
    const what = event === 'not-loaded' ? 'не загружена (not loaded)' :
      'остановлена ошибкой (stopped by an error)';
    setStatus('failed', `${name}: ${what}: ${detail}. «Запустить» начнёт заново (Run starts again).`);
  } else if (stateTexts[state]) {
    setStatus(state, `${name}: ${stateTexts[state]}`);
  }
}

function start(name, replay) {
  if (run) run.stop();
  run = new Run({
    name,
    replay,
    load: loadProgram,
    terminalScreen,
    scheduler: tasks,
    width: columns,
    changed,
    inputChanged: showLinkSoon,
  });
  picker.value = name;
  delete statusLine.dataset.exitStatus;
  statusLine.dataset.program = name;
  for (const button of saveOutputs) button.hidden = false;
  run.start();
  showLink();
  terminal.focus();
}

// An exception that nothing caught, thrown while the run on screen was resumed after a read
// (a trap in the WebAssembly module, or an error in one of the page's calls from it: its stack
// holds the module's functions, wasm-function[<index>] in every engine), ends it.
function uncaught(error) {
  if (!run) return;
  const stack = String(error && error.stack);
  if (error instanceof WebAssembly.RuntimeError || stack.includes('wasm-function[')) {
    run.fail(error);
  }
}
window.addEventListener('error', (event) => uncaught(event.error));
window.addEventListener('unhandledrejection', (event) => uncaught(event.reason));

// The link once the keys and the part of a paste taken in this task are, and at most every 100 ms:
// a paste of thousands of lines changes the input in every task, and the browser takes tens of
// milliseconds over each new link of tens of kilobytes.
let linkDue = false;
let linkShown = -Infinity;
function showLinkSoon() {
  if (linkDue) return;
  linkDue = true;
  tasks.later(() => {
    linkDue = false;
    showLink();
  }, Math.max(0, linkShown + 100 - performance.now()));
}

function showLink() {
  if (!run) return;
  linkShown = performance.now();
  let query = '';
  if (run.typedLength() <= linkLimit) {
    query = `?program=${run.name}&input=${encodeURIComponent(run.typed())}`;
  }
  const usable = query !== '' && `index.html${query}`.length <= linkLimit;
  if (usable) link.href = `index.html${query}`;
  else link.removeAttribute('href');
  link.hidden = !usable;
  linkNote.hidden = usable;
  saveInput.hidden = usable;
  followInAddressBar(!usable ? null : run.typedLength() > 0 ? query : `?program=${run.name}`);
}

// The address bar follows the run's link, so that a reload, or Back and Forward, replays the run.
// A run whose input is too long for a link (null) has the program alone in the address and its
// input in the history entry's state, kept there when the run waits or has ended and the screen
// has caught up: a state of hundreds of kilobytes costs the browser tens of milliseconds each
// time. Browsers refuse an address changed too often (WebKit, 100 times in 10 s): at most every
// 250 ms.
let address = null;
let addressDue = false;
function followInAddressBar(query) {
  address = query;
  if (addressDue) return;
  addressDue = true;
  const follow = () => {
    if (!run) {
      addressDue = false;
      return;
    }
    if (address === null && (['loading', 'running'].includes(run.state) ||
      terminalScreen.behind > 0)) {
      tasks.later(follow, 250);
      return;
    }
    addressDue = false;
    try {
      if (address === null) {
        history.replaceState({ input: run.typed() }, '', `?program=${encodeURIComponent(run.name)}`);
      } else if (address !== location.search || history.state !== null) {
        history.replaceState(null, '', address);
      }
    } catch {
      // An address or a state the browser will not take leaves the last one there.
    }
  };
  tasks.later(follow, 250);
}

function download(bytes, name) {
  const url = URL.createObjectURL(new Blob([bytes]));
  const anchor = document.createElement('a');
  anchor.href = url;
  anchor.download = name;
  anchor.click();
  setTimeout(() => URL.revokeObjectURL(url), 1000);
  // The keys go on to the run, not to the button: Enter would download again.
  terminal.focus();
}

// The downloads are always the run on screen's, whatever the choice of program says. Their names
// say that they are CP 866, as the programs write (palinum.cp866.out): an editor that guesses would
// take them for another character set.
function save(which) {
  if (run) download(run.written(which), `${run.name}.cp866.${which === 'stdout' ? 'out' : 'err'}`);
}

document.getElementById('choose').addEventListener('submit', (event) => {
  event.preventDefault();
  start(picker.value, '');
});
document.getElementById('save-stdout').addEventListener('click', () => save('stdout'));
document.getElementById('save-stderr').addEventListener('click', () => save('stderr'));
saveInput.addEventListener('click', () => {
  if (run) download(Uint8Array.from(cp866Encode(run.typed())), `${run.name}.cp866.in`);
});

// The run the address asks for; an address too long for a link has had its input put into the
// history entry's state (address.js).
const asked = new URLSearchParams(location.search);
const askedProgram = asked.get('program') ?? programs[0];
const askedInput = asked.get('input') ?? history.state?.input ?? '';
if (programs.includes(askedProgram)) {
  start(askedProgram, askedInput);
} else {
  setStatus('unknown', `Нет программы «${askedProgram}»; есть ${programs.join(', ')}. ` +
    `(No program '${askedProgram}'; there are ${programs.join(', ')}.)`);
  link.removeAttribute('href');
  link.hidden = true;
  for (const button of saveOutputs) button.hidden = true;
  followCursor();
}
