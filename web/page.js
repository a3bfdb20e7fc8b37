// SPDX-License-Identifier: MIT
// The page's controls: the terminal, the choice of program, the run and how it ended, the link
// that types the run's input again, and the downloads of the bytes written.
//
// index.html?program=palinum&input=2%0A%0A starts palinum and types its input as if pasted.
/* global Terminal, LineInput, loadProgram, startProgram, joinBytes */
'use strict';

const programs = ['oddfirst', 'ascsort', 'palinum'];
const screenDecoder = new TextDecoder('ibm866');

const picker = document.getElementById('program');
const statusLine = document.getElementById('status');
const link = document.getElementById('link');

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
  if (columns !== terminal.cols) terminal.resize(columns, terminal.rows);
}
new ResizeObserver(fitColumns).observe(terminalBox);
// Tab moves the focus on, out of the terminal: the programs have no use for it, and the page
// must not hold the keyboard.
terminal.attachCustomKeyEventHandler((event) => event.key !== 'Tab');

// What goes to the terminal within one task is written to it at once, in the order given: xterm.js
// takes one large write far faster than thousands of small ones (a pasted 255 x 255 matrix makes
// about 200,000 statements). The program still writes every statement as it ends. Its bytes are
// decoded at once too: CP 866 has one character per byte, so the pieces decode alike apart or
// together.
let forScreen = [];
function toScreen(textOrBytes) {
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

// The run on screen; a run replaced by a new one is left waiting for ever and shows nothing more.
let run = null;

terminal.onData((data) => {
  if (!run || run.exitCode !== null) return;
  run.input.keys(data);
  showLink();
});

async function start(name, typed) {
  const input = new LineInput(toScreen);
  const thisRun = { name, input, exitCode: null, bytes: null };
  run = thisRun;
  forScreen = [];
  terminal.reset();
  picker.value = name;
  delete statusLine.dataset.exitStatus;
  statusLine.textContent = `${name}: работает (running)`;
  link.href = `index.html?program=${name}&input=${encodeURIComponent(typed)}`;
  let factory;
  try {
    factory = await loadProgram(name);
  } catch (error) {
    statusLine.textContent = `${name}: не загружена (${error.message})`;
    return;
  }
  if (run !== thisRun) return;
  const show = (bytes) => {
    if (run === thisRun) toScreen(bytes);
  };
  // A link's input is pasted when the program first asks, as a person would paste it.
  let replay = typed;
  const read = (size) => {
    if (replay) {
      input.paste(replay);
      replay = '';
      showLink();
    }
    return input.read(size);
  };
  thisRun.bytes = startProgram(factory, `${name}.js`, {
    stdoutKind: 'character_device',
    read,
    writeOutput: show,
    writeError: show,
    exit: (code) => ended(thisRun, code),
  });
  terminal.focus();
}

function ended(thisRun, code) {
  thisRun.exitCode = code;
  if (run !== thisRun) return;
  statusLine.dataset.exitStatus = String(code);
  statusLine.textContent = code === 0
    ? `${thisRun.name} завершилась: код выхода 0, нормальное завершение (exit status 0)`
    : `${thisRun.name} завершилась с отказом: код выхода 1, отчёт выше (exit status 1, failure)`;
}

function showLink() {
  link.href = `index.html?program=${run.name}&input=${encodeURIComponent(run.input.typed)}`;
}

function save(which) {
  if (!run || !run.bytes) return;
  const url = URL.createObjectURL(new Blob([run.bytes[which]()]));
  const anchor = document.createElement('a');
  anchor.href = url;
  anchor.download = `${run.name}.${which === 'stdout' ? 'out' : 'err'}`;
  anchor.click();
  setTimeout(() => URL.revokeObjectURL(url), 1000);
}

document.getElementById('choose').addEventListener('submit', (event) => {
  event.preventDefault();
  start(picker.value, '');
});
document.getElementById('save-stdout').addEventListener('click', () => save('stdout'));
document.getElementById('save-stderr').addEventListener('click', () => save('stderr'));

const asked = new URLSearchParams(location.search);
start(programs.includes(asked.get('program')) ? asked.get('program') : programs[0],
  asked.get('input') ?? '');
