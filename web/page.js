// SPDX-License-Identifier: MIT
// The page's controls: the terminal, the choice of program, the run and how it stands or ended,
// the link that types the run's input again, and the downloads of the bytes written.
//
// index.html?program=palinum&input=2%0A%0A starts palinum and hands its input a line at a time,
// each when the program reads, as if typed.
/* global programs, Terminal, LineInput, loadProgram, startProgram, cp866Encode, joinBytes */
'use strict';

const screenDecoder = new TextDecoder('ibm866');
// The longest link offered: a longer address is refused by some browsers and servers, and is no
// way to send a run on.
const linkLimit = 65536;

const picker = document.getElementById('program');
const statusLine = document.getElementById('status');
const link = document.getElementById('link');
const linkNote = document.getElementById('link-note');
const saveInput = document.getElementById('save-input');

const terminal = new Terminal({
  screenReaderMode: true,
  rows: 24,
  cols: 80,
  scrollback: 100000,
  cursorBlink: true,
  fontFamily: 'DejaVu Sans Mono, Consolas, monospace',
});
const terminalBox = document.getElementById('terminal');
terminal.open(terminalBox);
// The terminal is as wide as its box: 80 columns, as a text console, or fewer on a narrow screen,
// where longer lines wrap as they would on a narrow console.
function fitColumns() {
  const cell = terminal.element.querySelector('.xterm-screen').offsetWidth / terminal.cols;
  const viewport = terminal.element.querySelector('.xterm-viewport');
  const style = getComputedStyle(terminalBox);
  const room = terminalBox.clientWidth - parseFloat(style.paddingLeft) -
    parseFloat(style.paddingRight) - (viewport.offsetWidth - viewport.clientWidth);
  if (!(cell > 0)) return;
  const columns = Math.max(10, Math.min(80, Math.floor(room / cell)));
  if (columns === terminal.cols) return;
  terminal.resize(columns, terminal.rows);
  redrawLine();
}
new ResizeObserver(fitColumns).observe(terminalBox);
terminal.attachCustomKeyEventHandler((event) => {
  // Tab moves the focus on, out of the terminal: the page must not hold the keyboard (Ctrl+I
  // types a TAB).
  if (event.key === 'Tab') return false;
  const control = event.ctrlKey && !event.altKey && !event.metaKey;
  const key = event.key.toLowerCase();
  // Ctrl+V is the browser's paste, which comes to the terminal's paste handler below.
  if (control && key === 'v') return false;
  // Ctrl+C copies the selection, as the browser does; with none it does nothing.
  if (control && key === 'c') {
    if (!terminal.hasSelection()) event.preventDefault();
    return false;
  }
  return true;
});

// What goes to the terminal within one task is written to it at once, in the order given: xterm.js
// takes one large write far faster than thousands of small ones (a pasted 255 x 255 matrix makes
// about 200,000 statements). The program still writes every statement as it ends. Its bytes are
// decoded at once too: CP 866 has one character per byte, so the pieces decode alike apart or
// together.
let forScreen = [];
function toScreen(textOrBytes) {
  if (textOrBytes.length === 0) return;
  if (forScreen.length === 0) setTimeout(writeToScreen);
  forScreen.push(textOrBytes);
}
function writeToScreen() {
  const texts = [];
  let bytes = [];
  for (const piece of [...forScreen, '']) {
    if (typeof piece !== 'string') {
      bytes.push(piece);
      continue;
    }
    if (bytes.length) texts.push(screenDecoder.decode(joinBytes(bytes)));
    bytes = [];
    texts.push(piece);
  }
  terminal.write(texts.join(''));
  forScreen = [];
}

// A new width rewraps what the terminal shows, the line being edited among it, and the terminal's
// own rewrapping of the cursor's row is not the line input's. Once the terminal has taken all that
// was written, the line is drawn again at the new width: from the first row of its prompt (the
// program's text since its last line break), all below it erased.
function redrawLine() {
  if (!takesKeys()) return;
  if (forScreen.length) writeToScreen();
  terminal.write('', () => {
    if (forScreen.length) {
      redrawLine();
      return;
    }
    if (!takesKeys()) return;
    const buffer = terminal.buffer.active;
    let row = buffer.baseY + buffer.cursorY;
    while (row > buffer.baseY && buffer.getLine(row)?.isWrapped) row -= 1;
    terminal.write(`\x1b[${row - buffer.baseY + 1};1H\x1b[J${run.input.redrawAll()}`);
  });
}

// The run on screen; a run replaced by a new one is left waiting for ever and shows nothing more.
// Its state: loading, running, waiting (for a line), waiting-enter (for the Enter that ends every
// program), exited, failed.
let run = null;

function takesKeys() {
  return run && !['exited', 'failed'].includes(run.state);
}

terminal.onData((data) => {
  if (!takesKeys()) return;
  run.input.keys(data);
});

// A paste is the line input's, never xterm.js's keys: every character of it is typed as it is.
document.getElementById('terminal').addEventListener('paste', (event) => {
  event.preventDefault();
  event.stopImmediatePropagation();
  if (!takesKeys()) return;
  run.input.paste(event.clipboardData.getData('text/plain'));
}, true);

function setStatus(state, text) {
  statusLine.dataset.state = state;
  statusLine.textContent = text;
}

function newState(thisRun, state) {
  thisRun.state = state;
  if (run !== thisRun) return;
  const texts = {
    loading: 'загружается (loading)',
    running: 'работает (running)',
    waiting: 'ждёт ввода (waiting for input)',
    'waiting-enter': 'ждёт Enter, чтобы завершиться (waiting for Enter to end)',
  };
  setStatus(state, `${thisRun.name}: ${texts[state]}`);
}

async function start(name, given) {
  const thisRun = { name, input: null, state: null, bytes: null, lastShown: '' };
  const input = new LineInput({
    echo: toScreen,
    columns: () => terminal.cols,
    // The programs ask with a colon at the end of the question; a read after anything else is
    // the wait for Enter that ends every program.
    waiting: (isWaiting) => {
      if (thisRun.state === 'failed' || thisRun.state === 'exited') return;
      const state = isWaiting ? (thisRun.lastShown === ':' ? 'waiting' : 'waiting-enter') :
        'running';
      if (state !== thisRun.state) newState(thisRun, state);
    },
    given: showLinkSoon,
  });
  thisRun.input = input;
  run = thisRun;
  forScreen = [];
  terminal.reset();
  picker.value = name;
  delete statusLine.dataset.exitStatus;
  statusLine.dataset.program = name;
  newState(thisRun, 'loading');
  input.replay(given);
  showLink();
  let factory;
  try {
    factory = await loadProgram(name);
  } catch (error) {
    failed(thisRun, `не загружена (not loaded): ${error.message}`);
    return;
  }
  if (run !== thisRun) return;
  newState(thisRun, 'running');
  const show = (bytes) => {
    if (run !== thisRun || bytes.length === 0) return;
    thisRun.lastShown = String.fromCharCode(bytes[bytes.length - 1]);
    const [before, after] = input.outputAround(bytes);
    toScreen(before);
    toScreen(bytes);
    toScreen(after);
  };
  thisRun.bytes = startProgram(factory, `${name}.js`, {
    stdoutKind: 'character_device',
    read: (size) => input.read(size),
    writeOutput: show,
    writeError: show,
    exit: (code) => ended(thisRun, code),
    failed: (error) =>
      failed(thisRun, `остановлена ошибкой (stopped by an error): ${error.message}`),
  });
  terminal.focus();
}

function ended(thisRun, code) {
  thisRun.state = 'exited';
  if (run !== thisRun) return;
  statusLine.dataset.exitStatus = String(code);
  setStatus('exited', code === 0
    ? `${thisRun.name} завершилась: код выхода 0, нормальное завершение (exit status 0)`
    : `${thisRun.name} завершилась с отказом: код выхода 1, отчёт выше (exit status 1, failure)`);
  showLink();
}

function failed(thisRun, what) {
  thisRun.state = 'failed';
  if (run !== thisRun) return;
  setStatus('failed', `${thisRun.name}: ${what}. «Запустить» начнёт заново (Run starts again).`);
}

// An exception that nothing caught, thrown while the run on screen was resumed after a read
// (a trap in the WebAssembly module, or an error in one of the page's calls from it), ends it.
function uncaught(error) {
  if (!run || !run.bytes || !takesKeys()) return;
  const stack = String(error && error.stack);
  if (error instanceof WebAssembly.RuntimeError || stack.includes(`${run.name}.js`)) {
    run.bytes.fail(error);
  }
}
window.addEventListener('error', (event) => uncaught(event.error));
window.addEventListener('unhandledrejection', (event) => uncaught(event.reason));

// The link once the keys and the part of a paste taken in this task are: a paste of thousands of
// lines builds it once, not once a line.
let linkDue = false;
function showLinkSoon() {
  if (linkDue) return;
  linkDue = true;
  setTimeout(() => {
    linkDue = false;
    showLink();
  });
}

function showLink() {
  if (!run) return;
  let href = '';
  if (run.input.typedLength() <= linkLimit) {
    href = `index.html?program=${run.name}&input=${encodeURIComponent(run.input.typed())}`;
  }
  const usable = href !== '' && href.length <= linkLimit;
  if (usable) link.href = href;
  else link.removeAttribute('href');
  link.hidden = !usable;
  linkNote.hidden = usable;
  saveInput.hidden = usable;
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

// The downloads are always the run on screen's, whatever the choice of program says.
function save(which) {
  if (!run || !run.bytes) return;
  download(run.bytes[which](), `${run.name}.${which === 'stdout' ? 'out' : 'err'}`);
}

document.getElementById('choose').addEventListener('submit', (event) => {
  event.preventDefault();
  start(picker.value, '');
});
document.getElementById('save-stdout').addEventListener('click', () => save('stdout'));
document.getElementById('save-stderr').addEventListener('click', () => save('stderr'));
saveInput.addEventListener('click', () => {
  if (run) download(Uint8Array.from(cp866Encode(run.input.typed())), `${run.name}.in`);
});

const asked = new URLSearchParams(location.search);
const askedProgram = asked.get('program') ?? programs[0];
if (programs.includes(askedProgram)) {
  start(askedProgram, asked.get('input') ?? '');
} else {
  setStatus('unknown', `Нет программы «${askedProgram}»; есть ${programs.join(', ')}. ` +
    `(No program '${askedProgram}'; there are ${programs.join(', ')}.)`);
  link.removeAttribute('href');
  link.hidden = true;
}
