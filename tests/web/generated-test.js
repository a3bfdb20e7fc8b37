#!/usr/bin/env node
// SPDX-License-Identifier: MIT
// The page's runs (web/run.js) against generated sequences of keys, pastes, new widths and new
// runs, on xterm.js's own headless terminal, each checked against a small model of a console
// written from the rules of doc/web.md:
//   - the bytes the program read are the lines handed on Enter, as the model edited them from the
//     same keys, each taken from what was typed ahead only when the program read with every byte
//     handed before read, and the screen at every pause, where each line handed stays as it was
//     shown, is the console's: its logical lines (rows joined where the terminal wrapped them),
//     each answer after its question, the cursor in the line being edited, the cursor's shape
//     (insert or overwrite);
//   - the page's link gives the run's input, the line being edited included;
//   - nothing of a stopped run reaches a later one: no write to the terminal, no task, no read
//     answered.
// The program is a small fake one that asks and echoes what it reads, as the real ones do, or,
// for one sequence in 25, one of the real programs of the page's build.
//
//   node tests/web/generated-test.js <build dir> [--seed=<n>] [--count=<n>] [--fresh=<n>]
//   node tests/web/generated-test.js <build dir> --sequence=<n>
//
// --seed and --count: the sequences of a fixed seed (CI's); --fresh: so many more from a seed
// of this run, printed. A sequence that fails prints its own seed; --sequence=<n> replays that
// one sequence alone and prints its steps and the screen.
'use strict';
const path = require('path');
const { Terminal } = require('@xterm/headless');
const { random } = require('./random.js');
const { Run } = require('../../web/run.js');
const { TerminalScreen } = require('../../web/terminal-screen.js');
const { cp866Encode, cp866Characters } = require('../../web/cp866.js');

const options = Object.fromEntries(process.argv.slice(3).map((arg) => arg.replace(/^--/, '')
  .split('=')));
const buildDir = process.argv[2];
// The real programs, as the page's build lists them.
const pagePrograms = buildDir ? require(path.resolve(buildDir, 'programs.js')).programs : [];
const rows = 24;

// The keys as xterm.js sends them, by name: what the model knows of them is its own table below.
const keyData = {
  enter: '\r', backspace: '\x7f', 'ctrl-h': '\b', delete: '\x1b[3~', left: '\x1b[D',
  right: '\x1b[C', home: '\x1b[H', 'home-ss3': '\x1bOH', 'home-tilde': '\x1b[1~', end: '\x1b[F',
  'end-tilde': '\x1b[4~', escape: '\x1b', insert: '\x1b[2~', up: '\x1b[A', down: '\x1b[B',
  'ctrl-left': '\x1b[1;5D', 'ctrl-right': '\x1b[1;5C', 'alt-5': '\x1b5', 'alt-x': '\x1bx',
  'alt-left': '\x1b[1;3D', f5: '\x1b[15~', f1: '\x1bOP', 'ctrl-c': '\x03', 'ctrl-v': '\x16',
  'ctrl-z': '\x1a', 'ctrl-d': '\x04', 'ctrl-a': '\x01', tab: '\t',
};
const typed = '0123456789012345 -abcxyzЖяё€';
const pasted = '0123456789 abcЖя\t\x00\x0c\x1b\x7f€😀';

/** One sequence of steps, from its seed. */
function generate(seed, realPrograms) {
  const rng = random(seed);
  const steps = [];
  const program = () => (realPrograms.length && rng.below(25) === 0 ?
    rng.pick(realPrograms) : `fake:${rng.seed()}`);
  const text = (alphabet, length) =>
    Array.from({ length }, () => rng.pick([...alphabet])).join('');
  const pasteText = () => {
    const lines = Array.from({ length: 1 + rng.below(4) }, () => text(pasted, rng.below(12)));
    if (rng.below(8) === 0) lines.splice(rng.below(lines.length), 0, `\x1a${text(pasted, 3)}`);
    if (rng.below(10) === 0) {
      // A long paste, taken a part at a time.
      for (let line = 0; line < 300; line += 1) lines.push(text('0123456789 ', rng.below(6)));
    }
    const end = rng.pick(['\n', '\r\n', '\r']);
    return lines.join(end) + (rng.below(2) ? end : '');
  };
  const width = () => rng.pick([80, 80, 60, 44, 34, 20, 13, 10]);
  steps.push({ start: program(), width: width(), replay: rng.below(5) === 0 ? pasteText() : '' });
  const count = 5 + rng.below(30);
  for (let step = 0; step < count; step += 1) {
    const kind = rng.weighted([[60, 'key'], [10, 'paste'], [6, 'resize'], [2, 'restart'],
      [1, 'input-event']]);
    if (kind === 'key') {
      const keys = Array.from({ length: 1 + rng.below(4) }, () => rng.weighted([
        [45, () => rng.pick([...typed])],
        [12, () => 'enter'],
        [40, () => rng.pick(['backspace', 'ctrl-h', 'delete', 'left', 'right', 'home',
          'home-ss3', 'home-tilde', 'end', 'end-tilde', 'escape', 'insert', 'up', 'down',
          'ctrl-left', 'ctrl-right', 'alt-5', 'alt-x', 'alt-left', 'f5', 'f1', 'ctrl-c',
          'ctrl-v', 'ctrl-a', 'tab'])],
        [1, () => rng.pick(['ctrl-z', 'ctrl-d'])],
      ])());
      steps.push({ keys });
    } else if (kind === 'paste') {
      steps.push({ paste: pasteText() });
    } else if (kind === 'resize') {
      steps.push({ resize: width() });
    } else if (kind === 'restart') {
      steps.push({ start: program(), replay: rng.below(3) === 0 ? pasteText() : '' });
    } else {
      // Several characters typed at once, as an on-screen keyboard's word, some with a line end
      // in them (dictation): the keys after the Enter wait for the next read.
      const word = text(typed, 2 + rng.below(4));
      steps.push({ keys: [rng.below(3) === 0 ? `${word}\r${text(typed, 1 + rng.below(3))}` : word] });
    }
    // Most steps wait for the program to take them; the others are typed ahead.
    if (rng.below(4) !== 0) steps.push({ pause: true });
  }
  steps.push({ pause: true });
  return steps;
}

/**
 * A program as the page's build makes one (a factory of program.js), that asks and echoes what
 * it reads, a line at a time, and ends after a few lines with the wait for Enter, or at the end of
 * the input. It records the bytes it read, and tells if a read is answered after its run stopped.
 */
function fakeProgram(seed, record) {
  const rng = random(seed);
  const prompts = ['Выбор:', '1-й элемент массива:', 'Введите число:', '> ',
    'Введите элементы матрицы через пробел, строка номер один:', 'x'.repeat(rng.below(90))];
  return ({ consoleHost: host }) => {
    const write = (text) => host.writeOutput(Uint8Array.from(cp866Encode(text)));
    const readLine = async () => {
      const bytes = [];
      for (;;) {
        const part = await host.read(rng.pick([128, 128, 128, 1, 3]));
        if (record.stopped) record.faults.push('a read was answered after the run stopped');
        record.read.push(...part);
        if (part.length === 0) return bytes.length ? bytes : null;
        bytes.push(...part);
        if (part[part.length - 1] === 0x0a) return bytes;
      }
    };
    const shown = (bytes) => String.fromCharCode(...bytes.filter((byte) => byte !== 0x0d &&
      byte !== 0x0a).map((byte) => (byte < 0x20 || byte === 0x7f ? 0x2e : byte)))
      .split('').map((character) => cp866Characters[character.charCodeAt(0)]).join('');
    const main = async () => {
      const lines = 2 + rng.below(10);
      for (let line = 0; line < lines; line += 1) {
        const prompt = rng.pick(prompts);
        if (rng.below(4) === 0) {
          const at = rng.below(prompt.length + 1);
          write(prompt.slice(0, at));
          write(prompt.slice(at));
        } else {
          write(prompt);
        }
        const answer = await readLine();
        if (answer === null) {
          write('\r\nВвод окончен.\r\n');
          host.exit(1);
          return;
        }
        write(rng.weighted([[3, `Прочитано: ${shown(answer)}\r\n`], [1, ` ${shown(answer)} `],
          [1, `${'=-'.repeat(rng.below(60))}\r\n\r\n`]]));
      }
      write('Нажмите Enter');
      await readLine();
      host.exit(0);
    };
    main();
    return Promise.resolve();
  };
}

/**
 * The console's model: the rules of doc/web.md, written again, simply. It keeps the screen as
 * logical lines (each as long as it is, not yet cut into rows), the program's text since its last
 * line break (the prompt), and the line being edited, which always follows the prompt. Keys and
 * pastes are typed ahead, unseen, into a queue, and taken when the program reads with every byte
 * handed read, up to the Enter that hands a line; while a read waits for its line, those that
 * come are its own. readCount(): how many bytes the program has read so far.
 */
class Console {
  constructor(width, readCount) {
    this.width = width;
    this.readCount = readCount;
    this.ahead = [];  // keys and pastes typed ahead: { keys, at } or { text, at, replay }
    this.reading = false;  // a read has begun and waits for its line
    this.faults = [];
    this.lines = [];
    this.prompt = '';
    this.line = [];
    this.cursor = 0;
    this.overwrite = false;
    this.history = [];
    this.browsing = 0;
    this.draft = [];
    this.ended = false;
    this.handed = [];  // the bytes handed, each line with CR LF
    this.frozen = false;
  }

  static keys = {
    '\r': 'enter', '\x7f': 'backspace', '\b': 'backspace', '\x1b[3~': 'delete', '\x1b[D': 'left',
    '\x1b[C': 'right', '\x1b[H': 'home', '\x1bOH': 'home', '\x1b[1~': 'home', '\x1b[F': 'end',
    '\x1b[4~': 'end', '\x1b': 'escape', '\x1b[2~': 'insert', '\x1b[A': 'up', '\x1b[B': 'down',
    '\x1b[1;5D': 'word-left', '\x1b[1;5C': 'word-right', '\x1b5': 'nothing', '\x1bx': 'nothing',
    '\x1b[1;3D': 'left', '\x1b[15~': 'nothing', '\x1bOP': 'nothing', '\x03': 'nothing',
    '\x16': 'nothing', '\x1a': 'ctrl-z', '\x04': 'ctrl-d',
  };

  /**
   * A piece of terminal input, typed ahead: one key of the table, or characters typed, of which
   * CR is Enter.
   */
  typed(data) {
    if (this.ended) return;
    const key = Console.keys[data];
    this.ahead.push({ keys: key ? [key] : [...data].map((character) =>
      (character === '\r' ? 'enter' : { character })), at: 0 });
  }

  /** A text pasted, typed ahead; a link's input is typed ahead the same way (replay). */
  pasted(text, replay = false) {
    if (!this.ended) this.ahead.push({ text, at: 0, replay });
  }

  /**
   * The program reads with nothing left to read: what is typed ahead is taken, in order, up to
   * the Enter that hands a line or the input's end. `atWait`: the program waits, its read seen or
   * not.
   */
  read(atWait = false) {
    if (!this.reading && this.readCount() < this.handed.length && !atWait) {
      this.faults.push(`a read took what was typed ahead while ${this.handed.length -
        this.readCount()} bytes handed were not yet read`);
    }
    this.reading = true;
    while (this.reading && this.ahead.length && !this.ended) {
      const item = this.ahead[0];
      if (item.keys) {
        while (this.reading && item.at < item.keys.length) {
          const key = item.keys[item.at];
          item.at += 1;
          if (key.character !== undefined) this.insert(cp866Encode(key.character));
          else this.key(key);
        }
        if (item.at < item.keys.length) break;
      } else {
        this.takePaste(item);
        if (item.at < item.text.length) break;
      }
      this.ahead.shift();
    }
  }

  /** A paste's characters typed, a line end (LF, CR LF, CR) Enter, Ctrl+Z at a start the end. */
  takePaste(item) {
    const { text } = item;
    while (this.reading && item.at < text.length && !this.ended) {
      const at = item.at;
      if (text[at] === '\r' || text[at] === '\n') {
        item.at += text.startsWith('\r\n', at) ? 2 : 1;
        this.enter();
      } else if (text[at] === '\x1a' && this.line.length === 0) {
        item.at = text.length;
        this.end('^Z');
      } else {
        const character = String.fromCodePoint(text.codePointAt(at));
        this.insert(cp866Encode(character));
        item.at += character.length;
      }
    }
  }

  key(key) {
    const blank = (byte) => byte === 0x20 || byte === 0x09;
    const { line } = this;
    switch (key) {
      case 'enter': this.enter(); break;
      case 'backspace':
        if (this.cursor > 0) {
          line.splice(this.cursor - 1, 1);
          this.cursor -= 1;
        }
        break;
      case 'delete': if (this.cursor < line.length) line.splice(this.cursor, 1); break;
      case 'left': this.cursor = Math.max(0, this.cursor - 1); break;
      case 'right': this.cursor = Math.min(line.length, this.cursor + 1); break;
      case 'home': this.cursor = 0; break;
      case 'end': this.cursor = line.length; break;
      case 'word-left':
        while (this.cursor > 0 && blank(line[this.cursor - 1])) this.cursor -= 1;
        while (this.cursor > 0 && !blank(line[this.cursor - 1])) this.cursor -= 1;
        break;
      case 'word-right':
        while (this.cursor < line.length && !blank(line[this.cursor])) this.cursor += 1;
        while (this.cursor < line.length && blank(line[this.cursor])) this.cursor += 1;
        break;
      case 'escape': this.setLine([]); break;
      case 'insert': this.overwrite = !this.overwrite; break;
      case 'up':
      case 'down': {
        const to = this.browsing + (key === 'up' ? -1 : 1);
        if (to < 0 || to > this.history.length) break;
        if (this.browsing === this.history.length) this.draft = line;
        this.browsing = to;
        this.setLine([...(to === this.history.length ? this.draft : this.history[to])]);
        break;
      }
      case 'ctrl-z': case 'ctrl-d':
        if (line.length === 0) this.end(key === 'ctrl-z' ? '^Z' : '^D');
        else this.insert([key === 'ctrl-z' ? 0x1a : 0x04]);
        break;
      default: break;
    }
  }

  setLine(line) {
    this.line = line;
    this.cursor = line.length;
  }

  insert(bytes) {
    const replaced = this.overwrite ? Math.min(bytes.length, this.line.length - this.cursor) : 0;
    this.line.splice(this.cursor, replaced, ...bytes);
    this.cursor += bytes.length;
  }

  enter() {
    this.reading = false;
    this.lines.push(this.prompt + this.echo());
    this.handed.push(...this.line, 0x0d, 0x0a);
    this.history.push(this.line);
    this.browsing = this.history.length;
    this.draft = [];
    this.prompt = '';
    this.setLine([]);
  }

  /** The input ends: nothing typed ahead after it is read. */
  end(shown) {
    this.lines.push(this.prompt + shown);
    this.prompt = '';
    this.ended = true;
    this.reading = false;
    this.ahead = [];
  }

  /** The program's text: it goes before the line being edited, which stays after it. */
  output(text) {
    const parts = text.split('\r\n');
    if (parts.some((part) => /[\r\n]/.test(part))) throw new Error('a lone CR or LF in output');
    for (const part of parts.slice(0, -1)) {
      this.lines.push(this.prompt + part);
      this.prompt = '';
    }
    this.prompt += parts[parts.length - 1];
  }

  /** The line being edited as the screen shows it: each byte's cells, and where each starts. */
  echo(upTo = this.line.length) {
    let shown = '';
    let place = this.prompt.length;
    for (const byte of this.line.slice(0, upTo)) {
      const column = place % this.width;
      let cell;
      if (byte === 0x09) cell = ' '.repeat(Math.min(8 - (column % 8), this.width - column));
      else if (byte < 0x20) cell = `^${String.fromCharCode(byte + 0x40)}`;
      else if (byte === 0x7f) cell = '^?';
      else cell = cp866Characters[byte];
      shown += cell;
      place += cell.length;
    }
    return shown;
  }

  /** The run has ended: the line being edited stays as it was shown. */
  freeze() {
    this.ahead = this.ahead.filter((item) => item.replay);
    this.reading = false;
    if (this.frozen) return;
    this.lines.push(this.prompt + this.echo());
    this.prompt = '';
    this.line = [];
    this.frozen = true;
  }

  /** The screen's logical lines, blanks at their ends and empty lines at the end left out. */
  screen() {
    const lines = [...this.lines, this.prompt + this.echo()].map((line) => line.trimEnd());
    while (lines.length && lines[lines.length - 1] === '') lines.pop();
    return lines;
  }

  /** The cursor's cell in the last logical line. */
  cursorPlace() {
    return this.prompt.length + this.echo(this.cursor).length;
  }

  /**
   * The input as the page's link gives it: the lines handed, the end, the line being edited, and
   * what is not yet taken of a link's input; the rest typed ahead is not in it until taken.
   */
  link() {
    const decode = (bytes) => bytes.map((byte) => cp866Characters[byte]).join('');
    const [first] = this.ahead;
    return this.history.map((line) => `${decode(line)}\n`).join('') +
      (this.ended ? '\x1a' : '') + decode(this.line) +
      (first?.replay ? first.text.slice(first.at) : '');
  }
}

/** The terminal's screen as logical lines, and the cursor's cell in its logical line. */
function terminalScreen(terminal) {
  const buffer = terminal.buffer.active;
  const lines = [];
  const starts = [];
  for (let row = 0; row < buffer.length; row += 1) {
    const line = buffer.getLine(row);
    const text = line.translateToString(false);
    if (line.isWrapped && lines.length) {
      lines[lines.length - 1] += text;
    } else {
      lines.push(text);
      starts.push(row);
    }
  }
  const cursorRow = buffer.baseY + buffer.cursorY;
  let start = cursorRow;
  while (start > 0 && buffer.getLine(start).isWrapped) start -= 1;
  const trimmed = lines.map((line) => line.trimEnd());
  while (trimmed.length && trimmed[trimmed.length - 1] === '') trimmed.pop();
  return {
    lines: trimmed,
    cursorLine: starts.indexOf(start),
    cursorPlace: (cursorRow - start) * terminal.cols + buffer.cursorX,
  };
}

/** A scheduler whose clock moves only as it is read, a quarter of a millisecond a look. */
class VirtualTasks {
  constructor() {
    this.time = 0;
    this.queue = [];
    this.lastId = 0;
  }

  now() {
    this.time += 0.25;
    return this.time;
  }

  later(task, ms = 0) {
    this.lastId += 1;
    this.queue.push({ at: this.time + ms, id: this.lastId, task });
    return this.lastId;
  }

  cancel(id) {
    this.queue = this.queue.filter((entry) => entry.id !== id);
  }

  runOne() {
    let first = 0;
    for (let index = 1; index < this.queue.length; index += 1) {
      if (this.queue[index].at < this.queue[first].at) first = index;
    }
    const [{ at, task }] = this.queue.splice(first, 1);
    this.time = Math.max(this.time, at);
    task();
  }
}

const realFactories = {};
function realProgram(name) {
  realFactories[name] ??= require(path.resolve(buildDir, name, `${name}.js`));
  return realFactories[name];
}

const terminal = new Terminal({ cols: 80, rows, scrollback: 5000, allowProposedApi: true,
  logLevel: 'off' });
// The headless terminal takes a write at once (the page's takes it later; TerminalScreen waits
// for it the same way).
const headless = {
  write: (text, done) => {
    terminal._core.writeSync(text);
    if (done) done();
  },
  reset: () => terminal.reset(),
  resize: (columns, height) => terminal.resize(columns, height),
  get rows() { return terminal.rows; },
  options: terminal.options,
};
const pause = () => new Promise(setImmediate);

/**
 * Runs one sequence; gives its faults (none when it passed). verbose: prints each step and the
 * screen after it.
 */
async function runSequence(seed, realPrograms, verbose) {
  const steps = generate(seed, realPrograms);
  // A real program's module puts handlers of its own on the process, which keep it: they go with
  // the sequence.
  const events = ['uncaughtException', 'unhandledRejection'];
  const handlers = events.map((event) => new Set(process.listeners(event)));
  const faults = [];
  const tasks = new VirtualTasks();
  let run = null;
  let model = null;
  let record = null;
  // Every run's record: a stopped run's tasks would run during a later one's steps.
  const records = [];
  let width = 80;
  let stepIndex = 0;
  const fault = (what) => faults.push(`step ${stepIndex}: ${what}`);
  const screen = new TerminalScreen(headless);

  // Each run writes through a screen and a scheduler of its own, which tell if it writes or
  // runs a task after it stopped.
  const start = ({ start: program, replay }) => {
    if (run) {
      run.stop();
      record.stopped = true;
    }
    const thisRecord = { stopped: false, read: [], faults: [], program };
    records.push(thisRecord);
    record = thisRecord;
    const guard = (what) => {
      if (thisRecord.stopped) thisRecord.faults.push(`a stopped run ${what}`);
    };
    const ownScreen = {
      write: (text) => { guard('wrote to the screen'); screen.write(text); },
      reset: () => screen.reset(),
      resize: (columns) => { guard('resized the screen'); screen.resize(columns); },
      cursor: (overwrite) => { guard('set the cursor'); screen.cursor(overwrite); },
      caughtUp: (limit) => screen.caughtUp(limit),
      within: (limit) => screen.within(limit),
    };
    const ownTasks = {
      now: () => tasks.now(),
      later: (task, ms) => tasks.later(() => { guard('ran a task'); task(); }, ms),
      cancel: (id) => tasks.cancel(id),
    };
    model = new Console(width, () => thisRecord.read.length);
    if (replay) model.pasted(replay, true);
    const thisModel = model;
    const factory = program.startsWith('fake:') ?
      fakeProgram(Number(program.slice(5)), thisRecord) : realProgram(program);
    run = new Run({
      name: program.startsWith('fake:') ? 'fake' : program,
      replay,
      load: async () => factory,
      terminalScreen: ownScreen,
      scheduler: ownTasks,
      width,
      changed: (thisRun, event, detail) => {
        // Neither program fails by an error: a run that does is the page's fault.
        if (event === 'error') thisRecord.faults.push(`the run failed: ${detail}`);
        if (['exited', 'failed'].includes(thisRun.state)) thisModel.freeze();
      },
      trace: (kind, value) => {
        if (thisRecord.stopped) thisRecord.faults.push(`a stopped run's line input took ${kind}`);
        // The keys, pastes and the link's input the model has from the steps.
        if (['keys', 'paste', 'replay'].includes(kind)) return;
        if (kind === 'read') thisModel.read();
        else if (kind === 'resize') thisModel.width = value;
        else thisModel.output(typeof value === 'string' ? value :
          Array.from(value, (byte) => cp866Characters[byte]).join(''));
      },
    });
    if (!program.startsWith('fake:')) {
      // What a real program reads, as its reads are answered: at once, or after a wait.
      const read = run.input.read.bind(run.input);
      run.input.read = (size) => read(size).then((part) => {
        thisRecord.read.push(...part);
        return part;
      });
      const readNow = run.input.readNow.bind(run.input);
      run.input.readNow = (size) => {
        const part = readNow(size);
        if (part) thisRecord.read.push(...part);
        return part;
      };
    }
    run.start();
  };

  const settle = async () => {
    const until = Date.now() + 20000;
    for (;;) {
      await pause();
      if (tasks.queue.length) {
        tasks.runOne();
      } else if (['loading', 'running'].includes(run.state)) {
        // A real program's module is being made, or a program works on.
        if (Date.now() > until) throw new Error(`the run stays ${run.state}`);
        await new Promise((resolve) => setTimeout(resolve, 1));
      } else {
        return;
      }
    }
  };

  const check = () => {
    // A program that waits has read all it was handed; its read takes whatever is typed ahead,
    // whether the page told of the read or not.
    if (['waiting', 'waiting-enter'].includes(run.state)) model.read(true);
    faults.push(...model.faults.map((what) => `step ${stepIndex}: ${what}`));
    model.faults = [];
    const shown = terminalScreen(terminal);
    const expected = model.screen();
    if (shown.lines.join('\n') !== expected.join('\n')) {
      let first = 0;
      while (shown.lines[first] === expected[first]) first += 1;
      const around = (lines) => lines.slice(Math.max(0, first - 2), first + 4)
        .map((line) => `  ${JSON.stringify(line)}`).join('\n');
      fault(`the screen's logical line ${first} on differs; it shows\n${around(shown.lines)}\n` +
        `where a console shows\n${around(expected)}`);
      return;
    }
    if (run.takesKeys) {
      if (shown.cursorLine !== model.lines.length || shown.cursorPlace !== model.cursorPlace()) {
        fault(`the cursor is at cell ${shown.cursorPlace} of line ${shown.cursorLine}, not at ` +
          `${model.cursorPlace()} of line ${model.lines.length}`);
      }
      const shape = model.overwrite ? 'block' : 'underline';
      if (terminal.options.cursorStyle !== shape) {
        fault(`the cursor is a ${terminal.options.cursorStyle}, not a ${shape}`);
      }
    }
    const handed = model.handed;
    const read = record.read;
    if (read.length > handed.length || read.some((byte, at) => byte !== handed[at])) {
      fault(`the program read ${JSON.stringify(Buffer.from(read).toString('latin1'))}, where ` +
        `the lines handed are ${JSON.stringify(Buffer.from(handed).toString('latin1'))}`);
    }
    const link = model.link();
    if (run.typed() !== link) {
      fault(`the link's input is ${JSON.stringify(run.typed())}, not ${JSON.stringify(link)}`);
    }
    for (const each of records) {
      faults.push(...each.faults.map((what) => `step ${stepIndex}: ${what}`));
      each.faults = [];
    }
  };

  for (const step of steps) {
    stepIndex += 1;
    if (verbose) console.log(`step ${stepIndex}: ${JSON.stringify(step)}`);
    if (step.start) {
      if (step.width) {
        width = step.width;
        screen.resize(width);
      }
      start(step);
    } else if (step.keys) {
      // The model is given what the run is given, before the run, which may take it at once.
      for (const key of step.keys) {
        if (run.takesKeys) model.typed(keyData[key] ?? key);
        run.keys(keyData[key] ?? key);
      }
    } else if (step.paste !== undefined) {
      if (run.takesKeys) model.pasted(step.paste);
      run.paste(step.paste);
    } else if (step.resize) {
      width = step.resize;
      run.resize(width);
    } else if (step.pause) {
      await settle();
      check();
      if (verbose) console.log(terminalScreen(terminal).lines.join('\n'));
    }
    if (faults.length) break;
  }
  if (run) {
    run.stop();
    record.stopped = true;
  }
  // Whatever the stopped run left to do, none of it may happen.
  while (tasks.queue.length) tasks.runOne();
  await pause();
  for (const each of records) faults.push(...each.faults);
  events.forEach((event, index) => {
    for (const handler of process.listeners(event)) {
      if (!handlers[index].has(handler)) process.removeListener(event, handler);
    }
  });
  return faults;
}

async function main() {
  if (!buildDir) {
    console.error('usage: generated-test.js <build dir> [--seed=<n>] [--count=<n>] ' +
      '[--fresh=<n>] | --sequence=<n>');
    return 2;
  }
  const replay = (seed) => `node tests/web/generated-test.js ${buildDir} --sequence=${seed}`;
  if (options.sequence !== undefined) {
    const faults = await runSequence(Number(options.sequence), pagePrograms, true);
    for (const what of faults) console.error(what);
    console.log(faults.length ? 'FAILED' : 'passed');
    return faults.length ? 1 : 0;
  }
  const runs = [[Number(options.seed ?? 1), Number(options.count ?? 5000), 'the fixed seed']];
  if (Number(options.fresh ?? 0) > 0) {
    runs.push([Math.floor(Math.random() * 4294967296), Number(options.fresh), 'a fresh seed']);
  }
  let failed = 0;
  for (const [seed, count, which] of runs) {
    console.log(`generated-test.js: ${count} sequences of ${which}, --seed=${seed}`);
    const rng = random(seed);
    const started = Date.now();
    for (let index = 0; index < count; index += 1) {
      const sequence = rng.seed();
      const faults = await runSequence(sequence, pagePrograms, false);
      if (faults.length) {
        failed += 1;
        console.error(`sequence ${sequence} (--seed=${seed}, number ${index}) FAILED:\n` +
          `${faults.join('\n')}\nreplay it: ${replay(sequence)}`);
        if (failed >= 3) return 1;
      }
    }
    const seconds = ((Date.now() - started) / 1000).toFixed(1);
    if (!failed) console.log(`generated-test.js: ${count} sequences passed in ${seconds} s`);
  }
  return failed ? 1 : 0;
}

main().then((code) => { process.exitCode = code; }, (error) => {
  console.error(`generated-test.js: ${error.stack}`);
  process.exitCode = 1;
});
