#!/usr/bin/env node
// SPDX-License-Identifier: MIT
// The page's line input (web/line-input.js) under Node, in tables:
//   bytes  keys typed or text pasted -> the bytes the program reads, and the echo on the screen;
//   edit   editing keys -> the line handed, and the screen after the echo, at a narrow width where
//          the line wraps, drawn by a small model of the terminal (xterm.js's cursor rules); also
//          across a change of the terminal's width in the middle of a line;
//   typed ahead  keys and pastes given before the program reads -> the screen before and after
//          each read (each line shown after its question) and the bytes read.
//
//   node tests/web/line-input-test.js
'use strict';
const { LineInput } = require('../../web/line-input.js');
const { InputQueue } = require('../../web/input-queue.js');

const scheduler = { now: () => Date.now(), later: (task) => setTimeout(task) };

/**
 * The screen of a VT terminal for the line input's echo: printing with the wrap that waits for
 * the next character, CR, LF, and CSI A, B, G, J. The last row is the screen's bottom, below
 * which CSI B cannot go, as when the terminal is full.
 */
class Screen {
  constructor(width) {
    this.width = width;
    this.rows = [[]];
    this.y = 0;
    this.x = 0;
    this.wrapped = new Set();  // the rows begun by a wrap, not by a line feed
  }

  write(text) {
    for (let at = 0; at < text.length; at += 1) {
      // eslint-disable-next-line no-control-regex -- the escape sequences of the echo
      const csi = /^\x1b\[(\d*)([ABGJ])/.exec(text.slice(at, at + 12));
      if (csi) {
        const count = Number(csi[1] || 1);
        if (csi[2] === 'A') this.y = Math.max(0, this.y - count);
        if (csi[2] === 'B') this.y = Math.min(this.rows.length - 1, this.y + count);
        // CSI J leaves a cursor at a filled row's end there, to wrap with the next character.
        if (csi[2] === 'G') this.x = Math.min(count - 1, this.width - 1);
        else if (csi[2] !== 'J') this.x = Math.min(this.x, this.width - 1);
        if (csi[2] === 'J') {
          this.rows[this.y].length = Math.min(this.rows[this.y].length, this.x);
          this.rows.length = this.y + 1;
          for (const row of this.wrapped) if (row > this.y) this.wrapped.delete(row);
        }
        at += csi[0].length - 1;
      } else if (text[at] === '\x1b') {
        throw new Error(`an escape sequence the screen does not know: ${JSON.stringify(text)}`);
      } else if (text[at] === '\r') {
        this.x = 0;
      } else if (text[at] === '\n') {
        this.down();
        this.x = Math.min(this.x, this.width - 1);
      } else {
        if (this.x >= this.width) {
          this.x = 0;
          this.down();
          this.wrapped.add(this.y);
        }
        const row = this.rows[this.y];
        while (row.length < this.x) row.push(' ');
        row[this.x] = text[at];
        this.x += 1;
      }
    }
  }

  down() {
    this.y += 1;
    if (this.y === this.rows.length) this.rows.push([]);
  }

  text() {
    return this.rows.map((row) => row.join('').trimEnd()).join('\n').trimEnd();
  }
}

/**
 * Runs steps against a line input: {read} (the program reads, and takes a line if one is typed
 * ahead), {shows} (what the screen must show at that point), {output}, {keys}, {paste}, {replay},
 * {stop} (the run ends), {width} (the terminal made that wide, and the line drawn again as the
 * page draws it); then the
 * program reads to the end of what was typed. Gives the bytes the program reads (every read asks
 * for 128), the echo, the screen, and where it differed from a {shows}.
 */
async function run(steps, startWidth = 80) {
  let width = startWidth;
  const screen = new Screen(width);
  let echo = '';
  const input = new LineInput({
    echo: (text) => {
      echo += text;
      screen.write(text);
    },
    scheduler,
    width,
  });
  const show = (text) => screen.write(input.output(text));
  const read = [];
  // One read of the program's: its bytes, or null when it still waits after a while (then the
  // next one waits for the same read).
  let waiting = null;
  const readOne = async () => {
    const next = waiting ?? input.read(128);
    const part = await Promise.race([next, new Promise((resolve) => setTimeout(resolve, 20))]);
    waiting = part ? null : next;
    if (part) read.push(...part);
    return part;
  };
  const differs = [];
  for (const step of steps) {
    if (step.read) await readOne();
    if (step.shows !== undefined && screen.text() !== step.shows) {
      differs.push(`before step ${steps.indexOf(step) + 1} the screen is ` +
        `${JSON.stringify(screen.text())}, not ${JSON.stringify(step.shows)}`);
    }
    if (step.output !== undefined) show(step.output);
    if (step.keys !== undefined) input.keys(step.keys);
    if (step.paste !== undefined) input.paste(step.paste);
    if (step.replay !== undefined) input.replay(step.replay);
    if (step.stop) input.stop();
    if (step.width !== undefined) {
      width = step.width;
      const [before, after] = input.resize(width);
      screen.write(before);
      screen.width = width;
      screen.write(after);
    }
  }
  for (;;) {
    const part = await readOne();
    if (!part || part.length === 0) break;
  }
  return { bytes: Buffer.from(read).toString('latin1'), echo, screen: screen.text(), input,
    differs };
}

const left = '\x1b[D';
const right = '\x1b[C';
const up = '\x1b[A';
const down = '\x1b[B';
const home = '\x1b[H';
const end = '\x1b[F';
const del = '\x1b[3~';
const insert = '\x1b[2~';
const escape = '\x1b';
const backspace = '\x7f';

// Keys or a paste -> the bytes read (CP 866, as latin1 text here) and the echo.
const bytesTable = [
  ['TAB typed (Ctrl+I) goes on, echoed to the next tab stop', [{ keys: '12\t34\r' }],
    '12\t34\r\n', '12      34\r\n'],
  ['TAB pasted, its stop counted from the screen\'s column', [{ output: 'Выбор:' },
    { paste: '12\t34\n' }], '12\t34\r\n', '12        34\r\n'],
  ['NUL and form feed pasted go on, echoed with ^', [{ paste: '1\x002\n5\x0c6\n' }],
    '1\x002\r\n5\x0c6\r\n', '1^@2\r\n5^L6\r\n'],
  ['Ctrl+A typed goes on', [{ keys: '\x01x\r' }], '\x01x\r\n', '^Ax\r\n'],
  ['Ctrl+Z in a line is a byte of the line', [{ keys: '12\x1a\r' }], '12\x1a\r\n', '12^Z\r\n'],
  ['Ctrl+Z at a line start ends the input at once', [{ keys: '5\r\x1a7\r' }], '5\r\n',
    '5\r\n^Z\r\n'],
  ['Ctrl+D at a line start too; in a line it is a byte', [{ keys: '5\x04\r\x04' }],
    '5\x04\r\n', '5^D\r\n^D\r\n'],
  ['Ctrl+Z pasted at a line start ends the input', [{ paste: '1\n\x1a2\n' }], '1\r\n',
    '1\r\n^Z\r\n'],
  ['ESC with a character after it is Alt with that key: nothing', [{ keys: '\x1b12\r' }],
    '2\r\n', '2\r\n'],
  ['Alt+5 in a line erases nothing', [{ keys: '12' }, { keys: '\x1b5' }, { keys: '\r' }],
    '12\r\n', '12\r\n'],
  ['ESC pasted is a byte of the line', [{ paste: '\x1b1\n' }], '\x1b1\r\n', '^[1\r\n'],
  ['A key the line input has no use for (F5) gives nothing', [{ keys: '1\x1b[15~\x1bOP2\r' }],
    '12\r\n', '12\r\n'],
  ['Russian letters in CP 866, others as ?', [{ paste: 'Жя€😀\n' }], '\x86\xef??\r\n',
    'Жя??\r\n'],
  ['Line ends LF, CR LF and CR in a paste', [{ paste: 'a\r\nb\rc\n' }], 'a\r\nb\r\nc\r\n',
    'a\r\nb\r\nc\r\n'],
  ['DEL pasted is a byte; Backspace typed takes one back', [{ paste: '1\x7f' },
    { keys: `2${backspace}\r` }], '1\x7f\r\n', '1^?2\x1b[4G\x1b[J\r\n'],
  ['Ctrl+C and Ctrl+V typed give nothing', [{ keys: '1\x03\x162\r' }], '12\r\n', '12\r\n'],
  ['A paste of no line end waits in the line for Enter', [{ paste: '42' }, { keys: '\r' }],
    '42\r\n', '42\r\n'],
];

// A text as the screen's rows show it at width 10.
const rows = (text) => text.match(/.{1,10}/g).join('\n');
// Lines longer than the first room the line input makes for a line and its echo.
const digits = '1234567890'.repeat(30);
const letters = 'abcdefghij'.repeat(30);

// Editing keys -> the line read (without its CR LF) and the screen; width 10 makes lines wrap.
const editTable = [
  ['A long line grown by a second paste, edited in its middle (a TAB), overwritten at its end',
    [{ paste: digits }, { paste: digits }, { keys: `${home}${right.repeat(20)}X\t${end}${insert}` },
      { keys: `${left}${left}YZW${insert}\x01\r` }],
    `${digits.slice(0, 20)}X\t${(digits + digits).slice(20, -2)}YZW\x01`,
    rows(`${digits.slice(0, 20)}X       ${(digits + digits).slice(20, -2)}YZW^A`)],
  ['A long line of bytes shown in several cells each', [{ paste: '\t\x01'.repeat(150) },
    { keys: '\r' }], '\t\x01'.repeat(150), Array(150).fill('        ^A').join('\n')],
  ['The first of four long lines brought back after a short one, its first byte deleted',
    [{ paste: `${letters}\n`.repeat(4) }, { keys: `1\r${up.repeat(5)}${home}${del}\r` }],
    `${letters}\r\n`.repeat(4) + `1\r\n${letters.slice(1)}`,
    `${rows(letters)}\n`.repeat(4) + `1\n${rows(letters.slice(1))}`],
  ['Left, then a digit goes before the last', [{ keys: `12${left}9\r` }], '192', '192'],
  ['Home, then a sign goes first', [{ keys: `345${home}-\r` }], '-345', '-345'],
  ['Delete takes the character under the cursor', [{ keys: `abc${left}${left}${del}\r` }],
    'ac', 'ac'],
  ['Home and End in their other forms', [{ keys: `bc\x1bOHa\x1b[4~d\x1b[1~\x1bOF!\r` }],
    'abcd!', 'abcd!'],
  ['Escape clears the line', [{ keys: 'abc' }, { keys: escape }, { keys: 'x\r' }], 'x', 'x'],
  ['Insert: typed characters replace, again: insert', [{ keys: `abcd${home}${right}${insert}` +
    `XY${insert}Z\r` }], 'aXYZd', 'aXYZd'],
  ['Right at the end and Left at the start stay', [{ keys: `ab${right}${home}${left}-\r` }],
    '-ab', '-ab'],
  ['Up brings the last line back, Up again the one before', [{ keys: `1\r2\r${up}${up}\r` }],
    '1\r\n2\r\n1', '1\n2\n1'],
  ['Down past the newest gives back the line being typed', [{ keys: `1\r3${up}${down}\r` }],
    '1\r\n3', '1\n3'],
  ['Up at the oldest stays', [{ keys: `1\r${up}${up}${up}\r` }], '1\r\n1', '1\n1'],
  ['Backspace across a wrapped line leaves nothing behind', [{ output: 'Выбор:' },
    { keys: `abcdefgh${backspace.repeat(5)}\r` }], 'abc', 'Выбор:abc'],
  ['A character put in early on the first row of a wrapped line', [{ output: 'Выбор:' },
    { keys: `abcdefghij${home}${right}X\r` }], 'aXbcdefghij', 'Выбор:aXbc\ndefghij'],
  ['A row filled to its end, then Backspace and Left', [{ output: 'Выбор:' },
    { keys: `abcd${backspace}d${left}${right}e${home}${end}f\r` }], 'abcdef',
  'Выбор:abcd\nef'],
  ['A prompt that fills its row', [{ output: '0123456789' }, { keys: `ab${home}${del}c\r` }],
    'cb', '0123456789\ncb'],
  ['A TAB narrows when a character goes before it', [{ keys: `ab\tc${home}${right}X\r` }],
    'aXb\tc', 'aXb     c'],
  ['Up replaces a longer line in place', [{ output: '>' }, { keys: '1\r' }, { read: true },
    { output: '>' }, { keys: `abcdefghijklm${up}\r` }], '1\r\n1', '>1\n>1'],
  ['A wider terminal: the prompt and the wrapped line drawn again on one row, the cursor kept',
    [{ output: 'Выбор:' }, { keys: `abcdefgh${left}` }, { width: 20 }, { keys: `${backspace}X\r` }],
    'abcdefXh', 'Выбор:abcdefXh'],
  ['A narrower terminal: the prompt wraps too, and the line after it',
    [{ output: 'Выбор:' }, { keys: 'a\tc' }, { width: 4 }, { keys: `${backspace}X\r` }],
    'a\tX', 'Выбо\nр:a\nX'],
  ['The program writes while a line is typed ahead: the line is shown once, after it',
    [{ keys: '7' }, { output: 'Выбор:' }, { keys: `${backspace}8\r` }], '8', 'Выбор:8'],
  ['A pasted last line with no line end stays after every output, shown once',
    [{ paste: '12' }, { output: 'a:' }, { output: 'b\r\nc:' }, { keys: '\r' }], '12',
    'a:b\nc:12'],
  ['Ctrl+Left and Ctrl+Right move by word',
    [{ keys: `ab cd  ef\x1b[1;5D\x1b[1;5DX\x1b[1;5CY\x1b[1;5CZ\r` }],
    'ab Xcd  YefZ', 'ab Xcd  Ye\nfZ'],
];

// Typed ahead, as at the console: keys and pastes wait unseen until the program reads, then each
// line is echoed after the program's question and edited by the keys that came with it. Steps ->
// the bytes read and the screen at the end (and at each {shows}).
const aheadTable = [
  ['A paste\'s lines, each shown after its question as the program reads it',
    [{ paste: '1\n-5\n7\n' }, { output: 'Выбор:' }, { read: true }, { output: 'a:' },
      { read: true }, { output: 'b:' }, { read: true }], '1\r\n-5\r\n7\r\n', 'Выбор:1\na:-5\nb:7'],
  ['Keys typed before the question wait unseen, and show after it when read',
    [{ output: 'Выбор:' }, { keys: '12' }, { shows: 'Выбор:' }, { read: true },
      { shows: 'Выбор:12' }, { keys: '\r' }], '12\r\n', 'Выбор:12'],
  ['Backspace typed ahead erases in the line it is read with',
    [{ keys: `12${backspace}3\r` }, { output: 'a:' }, { shows: 'a:' }, { read: true }], '13\r\n',
    'a:13'],
  ['Keys after an Enter in the same piece wait for the next read',
    [{ keys: '5\r6' }, { output: 'a:' }, { read: true }, { output: 'b:' }, { shows: 'a:5\nb:' },
      { read: true }], '5\r\n', 'a:5\nb:6'],
  ['Up typed ahead brings back the line read before it',
    [{ keys: `7\r${up}\r` }, { output: 'a:' }, { read: true }, { output: 'b:' }, { read: true }],
    '7\r\n7\r\n', 'a:7\nb:7'],
  ['Ctrl+Z typed ahead ends the input when read; what follows it is never read nor shown',
    [{ keys: '1\r' }, { keys: '\x1a' }, { keys: '2\r' }, { output: 'a:' }, { read: true },
      { output: 'b:' }, { read: true }, { output: 'c:' }, { keys: '3\r' }], '1\r\n', 'a:1\nb:^Z\nc:'],
  ['Keys typed while a read waits show at once', [{ output: 'a:' }, { read: true }, { keys: '4' },
    { shows: 'a:4' }, { keys: '\r' }], '4\r\n', 'a:4'],
  ['A paste after a link\'s input comes after all of it',
    [{ replay: '1\n' }, { paste: '2\n' }, { output: 'a:' }, { read: true }, { output: 'b:' },
      { read: true }], '1\r\n2\r\n', 'a:1\nb:2'],
  ['A run that ends while a line is typed takes nothing more; the line stays, once, at a new width',
    [{ output: 'a:' }, { read: true }, { keys: '12' }, { stop: true }, { keys: '3\r' },
      { paste: '4\n' }, { width: 40 }], '', 'a:12'],
  ['A pasted last line with no line end waits after the next question for Enter',
    [{ paste: '8\n9' }, { output: 'a:' }, { read: true }, { output: 'b:' }, { read: true },
      { shows: 'a:8\nb:9' }, { keys: '\r' }], '8\r\n9\r\n', 'a:8\nb:9'],
];

async function main() {
  let failures = 0;
  const check = (table, width, row) => async ([name, steps, bytes, shown]) => {
    const result = await run(steps, width);
    const read = row === 'edit' ? result.bytes.replace(/\r\n$/, '') : result.bytes;
    const seen = row === 'bytes' ? result.echo : result.screen;
    if (read !== bytes || seen !== shown || result.differs.length) {
      failures += 1;
      console.error(`${table}: ${name}:\n  read   ${JSON.stringify(read)}, expected ` +
        `${JSON.stringify(bytes)}\n  ${row === 'bytes' ? 'echo  ' : 'screen'} ` +
        `${JSON.stringify(seen)}, expected ${JSON.stringify(shown)}` +
        result.differs.map((what) => `\n  ${what}`).join(''));
    }
  };
  for (const row of bytesTable) await check('bytes', 80, 'bytes')(row);
  for (const row of editTable) await check('edit', 10, 'edit')(row);
  for (const row of aheadTable) await check('typed ahead', 80, 'ahead')(row);
  failures += await replays();
  failures += await longLine();
  failures += await atOnce();
  failures += await slices();
  failures += queue();
  if (failures) {
    process.exitCode = 1;
  } else {
    console.log(`line-input-test.js: ${bytesTable.length} + ${editTable.length} + ` +
      `${aheadTable.length} rows and the replays passed`);
  }
}

/**
 * A link's input is handed a line at a time, when the program reads with nothing left: each
 * answer shows after its question; a paste shows all at once, typed ahead.
 */
async function replays() {
  const lines = [];
  const screen = new Screen(80);
  const input = new LineInput({ echo: (text) => screen.write(text), scheduler });
  input.replay('1\n-5\n\t7\n');
  // The link gives the whole input before the program reads and as it reads, and keys typed
  // ahead after it are not in it until a read takes them.
  // Its length, for the link's limit, as it is read too.
  const lengths = [input.typedLength()];
  const links = [input.typed()];
  input.keys('9');
  for (const question of ['Выбор:', 'a:', 'b:']) {
    screen.write(input.output(question));
    const line = await input.read(128);
    lines.push(Buffer.from(line).toString('latin1'));
    links.push(input.typed());
    lengths.push(input.typedLength());
  }
  let failures = 0;
  if (links.some((link) => link !== '1\n-5\n\t7\n') || lengths.some((length) => length !== 8)) {
    console.error(`replay: the link's input as it is read ${JSON.stringify(links)}, its length ` +
      `${JSON.stringify(lengths)}`);
    failures += 1;
  }
  const expected = 'Выбор:1\na:-5\nb:      7';
  if (screen.text() !== expected || lines.join('') !== '1\r\n-5\r\n\t7\r\n') {
    console.error(`replay: the screen ${JSON.stringify(screen.text())}, read ` +
      `${JSON.stringify(lines)}`);
    failures += 1;
  }
  input.read(128);
  if (input.typed() !== '1\n-5\n\t7\n9' || screen.text() !== `${expected}\n9`) {
    console.error(`replay: the link's input ${JSON.stringify(input.typed())} once the key typed ` +
      `ahead is read, the screen ${JSON.stringify(screen.text())}`);
    failures += 1;
  }
  const ended = new LineInput({ echo: () => {}, scheduler });
  ended.replay('\x1b2\n\x1a');
  const first = await ended.read(128);
  const second = await ended.read(128);
  if (Buffer.from(first).toString('latin1') !== '\x1b2\r\n' || second.length !== 0 ||
    ended.typed() !== '\x1b2\n\x1a') {
    console.error(`replay of ESC and Ctrl+Z: ${JSON.stringify([...first])}, ` +
      `${second.length} bytes, link ${JSON.stringify(ended.typed())}`);
    failures += 1;
  }
  // A run that ends before it read all of its link keeps the rest in the link, not what was typed
  // ahead after it.
  const stopped = new LineInput({ echo: () => {}, scheduler });
  stopped.replay('4\n5\n6');
  await stopped.read(128);
  stopped.keys('7\r');
  stopped.stop();
  if (stopped.typed() !== '4\n5\n6') {
    console.error(`a run stopped during its link: the link's input ${JSON.stringify(stopped.typed())}`);
    failures += 1;
  }
  // The link's input of lines handed past the first room kept for them.
  const long = new LineInput({ echo: () => {}, scheduler });
  long.paste(`${letters}\n`.repeat(4));
  for (let got = 0; got < 4 * (letters.length + 2);) got += (await long.read(128)).length;
  if (long.typed() !== `${letters}\n`.repeat(4)) {
    console.error(`the link's input of four long lines: ${JSON.stringify(long.typed())}`);
    failures += 1;
  }
  return failures;
}

/**
 * A pasted line of 200,000 characters is taken a part at a time, the rest in later tasks (the
 * clock here moves 25 ms a look), and a key typed meanwhile comes after the paste: the
 * bytes read are the paste's, then the key's, and the screen shows the line after its question.
 */
async function longLine() {
  let time = 0;
  let tasks = 0;
  const clock = {
    now: () => (time += 25),
    later: (task) => setTimeout(() => {
      tasks += 1;
      task();
    }),
  };
  const screen = new Screen(80);
  const input = new LineInput({ echo: (text) => screen.write(text), scheduler: clock });
  const long = '7'.repeat(200000);
  input.paste(`${long}\n`);
  screen.write(input.output('Число:'));
  const parts = [];
  let got = 0;
  for (let first = true; got < long.length + 2; first = false) {
    const part = await input.read(first ? 128 : 4096);
    if (first) input.keys('5\r');
    parts.push(part);
    got += part.length;
  }
  screen.write(input.output('Ещё:'));
  parts.push(await input.read(128));
  const read = Buffer.concat(parts).toString('latin1');
  const shown = screen.text().split('\n');
  const expected = `Число:${long}`;
  if (read !== `${long}\r\n5\r\n` || shown.join('') !== `${expected}Ещё:5` ||
    shown[shown.length - 1] !== 'Ещё:5' || tasks < 2) {
    console.error(`a long pasted line: read ${read.length} bytes (${JSON.stringify(read.slice(-6))} ` +
      `at the end), the screen's last row ${JSON.stringify(shown[shown.length - 1])}, ${tasks} tasks`);
    return 1;
  }
  return 0;
}

/**
 * Reads answered at once (readNow()), as the program asks first: a line typed ahead is answered,
 * in parts of the size asked; with none, or while a read waits, none (null), and the program's
 * read() waits; once the run has stopped, none, what was handed before it too.
 */
async function atOnce() {
  const input = new LineInput({ echo: () => {}, scheduler });
  const answers = [];
  const take = (size) => {
    const part = input.readNow(size);
    answers.push(part && Buffer.from(part).toString('latin1'));
  };
  input.paste('12345\n6\n');
  take(3);
  take(128);
  take(128);
  take(128);
  const waiting = input.read(128);
  input.keys('7');
  take(128);
  input.keys('\r');
  answers.push(Buffer.from(await waiting).toString('latin1'));
  input.paste('89\n');
  take(1);
  input.stop();
  take(128);
  const expected = ['123', '45\r\n', '6\r\n', null, null, '7\r\n', '8', null];
  if (JSON.stringify(answers) !== JSON.stringify(expected)) {
    console.error(`reads answered at once: ${JSON.stringify(answers)}, expected ${JSON.stringify(expected)}`);
    return 1;
  }
  return 0;
}

/**
 * The program's time between two of the page's tasks, on a clock that moves `step` ms each time
 * it is looked at: tasks counted.
 */
function slicedInput(step, echo = () => {}) {
  const clock = { time: 0, tasks: 0 };
  const input = new LineInput({
    echo,
    scheduler: {
      now: () => (clock.time += step),
      later: (task) => setTimeout(() => {
        clock.tasks += 1;
        task();
      }),
    },
  });
  return { input, clock };
}

/**
 * How the program's work is cut into tasks of about 20 ms, so that the page draws and answers
 * between them, and no finer: a pasted line of 200,000 characters is taken over several tasks,
 * each as much as its time allows; a read that waited is answered at once, and begins a slice, and
 * so is one with a line typed ahead within its slice;
 * reads of pasted lines, answered at once as the program asks (readNow(), then read() when it has
 * none), pause for a task once a slice is over, and only then; and so do the program's writes
 * (pauseDue()).
 */
async function slices() {
  let failures = 0;
  // The line is taken 65,536 characters at a time, the clock looked at before each but the
  // first: at 25 ms a look, each part is a task's; at 1 ms, all of it is one task's.
  for (const [step, count] of [[25, 4], [1, 1]]) {
    const parts = [];
    const long = slicedInput(step, (text) => parts.push(text.length));
    long.input.paste(`${'7'.repeat(200000)}\n`);
    let got = 0;
    while (got < 200002) got += (await long.input.read(4096)).length;
    if (parts.length !== count) {
      console.error(`a long pasted line taken in ${parts.length} parts, not ${count}, at ${step} ` +
        `ms a look: ${JSON.stringify(parts)}`);
      failures += 1;
    }
  }

  // The first read waits, long, for the paste: its answer comes at once, and begins a slice.
  const reads = slicedInput(2);
  const first = reads.input.read(128);
  reads.clock.time += 60000;
  reads.input.paste('5\n'.repeat(600));
  await first;
  // And so is a read() of a line typed ahead, within its slice.
  await reads.input.read(128);
  if (reads.clock.tasks !== 0) {
    console.error(`reads that waited or had a line are answered after ${reads.clock.tasks} tasks`);
    failures += 1;
  }
  const pausesAfter = [];
  for (let line = 2; line < 600; line += 1) {
    const tasks = reads.clock.tasks;
    if (!reads.input.readNow(128)) await reads.input.read(128);
    if (reads.clock.tasks > tasks) pausesAfter.push(line);
  }
  // A look every 16 reads, 2 ms each: a pause every 160 reads or so.
  const gaps = pausesAfter.map((line, index) => line - (pausesAfter[index - 1] ?? 0));
  if (pausesAfter.length < 2 || gaps.some((gap) => gap < 100 || gap > 200)) {
    console.error(`600 pasted lines read: pauses after the reads ${JSON.stringify(pausesAfter)}`);
    failures += 1;
  }

  const writes = slicedInput(25);
  const due = Array.from({ length: 100 }, () => writes.input.pauseDue());
  if (due[0] !== false || !due.includes(true)) {
    console.error(`writes over a slice: pauses due ${JSON.stringify(due)}`);
    failures += 1;
  }
  return failures;
}

/**
 * The input queue past its first room: lines handed in bursts while others wait, read in parts
 * of 3 and 128 bytes, all of them after every third burst; every part read keeps its bytes while
 * more lines come after it, as a read may be answered a task later.
 */
function queue() {
  const lines = Array.from({ length: 700 }, (_, index) =>
    Buffer.from(String(index).repeat(1 + (index % 7))));
  const input = new InputQueue();
  const parts = [];
  let handed = 0;
  for (let burst = 0; handed < lines.length || !input.empty(); burst += 1) {
    for (let count = 0; count < 50 && handed < lines.length; count += 1) {
      input.hand(lines[handed]);
      handed += 1;
    }
    for (let count = 0; count < (burst % 3 === 2 ? Infinity : 40); count += 1) {
      const part = input.take(count % 2 ? 3 : 128);
      if (part === null) break;
      parts.push(part);
    }
  }
  const read = Buffer.concat(parts).toString('latin1');
  const expected = lines.map((line) => `${line.toString('latin1')}\r\n`).join('');
  if (read !== expected) {
    const at = [...read].findIndex((character, index) => character !== expected[index]);
    const around = (text) => JSON.stringify(text.slice(at, at + 20));
    console.error(`queue: the bytes read differ from byte ${at} on: ${around(read)}, expected ` +
      around(expected));
    return 1;
  }
  return 0;
}

let finished = false;
main().then(() => { finished = true; });
// A read that is never answered leaves nothing to run: that is a failure too, not a silent end.
process.on('exit', () => {
  if (!finished) {
    console.error('line-input-test.js: a read was never answered');
    process.exitCode = 1;
  }
});
