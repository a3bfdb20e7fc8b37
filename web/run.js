// SPDX-License-Identifier: MIT
// One run of a program on the page's terminal, as one object: its line input, its program, its
// writes to the screen and its tasks. Stopping it stops everything it started: no key or paste is
// taken, no read answered, no byte of it reaches the screen, no task of it runs, and the program,
// its read never answered, does no more. The terminal, the program's loader and the scheduler are
// passed in, so that Node runs it against xterm.js's headless terminal (tests/web/generated-test.js).
import { LineInput } from './line-input.js';
import { startProgram } from './program.js';
import { takesKeys, nextRunState } from './run-states.js';
import { cp866Characters } from './cp866.js';
import { roomFor } from './typed-arrays.js';
import { RunScheduler } from './scheduler.js';

// The longest text given to xterm.js in one write, and the most line feeds in it (see
// TerminalScreen.write): a new row costs xterm.js far more than a character in a row.
const writePart = 16384;
const writePartRows = 256;
// How far behind the program the screen may be when the program reads (see Run.start): more than
// a full scrollback of rows, so that the rows that would scroll out of it unseen are never drawn
// (see TerminalScreen.trim).
const screenBehind = 64 * writePart;
// How far behind the program the screen may fall before its output counts as a flood, which ends
// once the screen has caught up (see TerminalScreen.onFlood).
const floodBehind = 4 * writePart;

// Where an escape sequence stands, for what follows it: the characters of a sequence are no text.
const ground = 0;
const afterEscape = 1;
const inControlSequence = 2;
const inString = 3;  // a string of OSC, DCS, SOS, PM or APC, up to its terminator

/** Where a sequence stands after a character, from where it stood before it. */
function escapeAfter(state, code) {
  if (code === 0x18 || code === 0x1a) return ground;  // CAN and SUB cancel a sequence
  if (code === 0x1b) return afterEscape;
  switch (state) {
    case afterEscape:
      if (code === 0x5b) return inControlSequence;
      if ([0x5d, 0x50, 0x58, 0x5e, 0x5f].includes(code)) return inString;
      return code >= 0x20 && code < 0x30 ? afterEscape : ground;
    case inControlSequence:
      return code >= 0x40 && code < 0x7f ? ground : inControlSequence;
    case inString:
      return code === 0x07 || code === 0x9c ? ground : inString;
    default:
      if (code === 0x9b) return inControlSequence;
      return [0x90, 0x98, 0x9d, 0x9e, 0x9f].includes(code) ? inString : ground;
  }
}

// The characters that the terminal prints in a cell each, moving the cursor on as printing does:
// ASCII's printable ones and CP 866's upper half. Any other but CR and LF may move the cursor
// anywhere or change a mode.
const printsInACell = new Uint8Array(0x10000);
for (let code = 0x20; code < 0x7f; code += 1) printsInACell[code] = 1;
for (let byte = 0x80; byte < 0x100; byte += 1) printsInACell[cp866Characters.charCodeAt(byte)] = 1;

/**
 * The terminal (xterm.js's Terminal, or its headless one), shared by the runs. Texts are given to
 * it a part at a time, the next once it has taken the last, so that the page knows how far the
 * screen is behind what was written (caughtUp()), and a reset drops what it would erase unseen:
 * nothing written by a run before a reset shows after it. A new width waits for the parts before it.
 *
 * Rows that would scroll out of the scrollback before the screen shows them are not drawn at all
 * (see trim()), as a terminal that jumps when output comes faster than it draws: the screen and
 * its scrollback end exactly as if every row had been drawn.
 */
export class TerminalScreen {
  constructor(terminal) {
    this.terminal = terminal;
    this.queue = [];  // texts, resets and new widths not yet given to the terminal
    this.writing = false;  // a part given to the terminal and not yet taken
    this.behind = 0;  // the characters written and not yet taken by the terminal
    this.waiters = [];  // caughtUp()'s: { limit, resolve }
    this.written = 0;  // the characters written so far, which places each text in the queue
    this.columns = terminal.cols;  // the width once the terminal has taken the queue
    this.plain = null;  // the run of plain text at the queue's end (see scan())
    this.escape = ground;  // where the text written so far leaves an escape sequence
    this.flooding = false;
    this.held = false;  // the page is hidden: nothing is given to the terminal (see hold())
    // Called with true when the screen falls far behind what was written, with false once it
    // has caught up.
    this.onFlood = () => {};
  }

  /**
   * xterm.js takes each write whole before it looks at the clock, and lets the page draw and take
   * keys only between writes: a long text is written in parts, each taken in a few milliseconds.
   */
  write(text) {
    this.scan(text);
    this.behind += text.length;
    for (let at = 0; at < text.length;) {
      let end = Math.min(text.length, at + writePart);
      let feed = at - 1;
      for (let rows = 0; rows < writePartRows; rows += 1) {
        feed = text.indexOf('\n', feed + 1);
        if (feed < 0 || feed >= end) break;
        if (rows === writePartRows - 1) end = feed + 1;
      }
      this.queue.push({ text: text.slice(at, end), at: this.written + at });
      at = end;
    }
    this.written += text.length;
    this.trim();
    this.noteFlood();
    this.next();
  }

  /**
   * Follows the cursor through the text written last. `plain` holds the run of text at the end of
   * all written so far that only prints in cells and ends lines with CR and LF: where it starts
   * (`from`); the rows it has moved down by (`rows`, at least: a row's wrap counts once the
   * column is known); the cursor's column since its first CR (`column`, -1 before it); and, in
   * `cuts`, the places where a row begins at its first cell (after a CR, or where a full row
   * wraps) with the rows moved down by before each, as pairs, the first at `head`.
   */
  scan(text) {
    const columns = this.columns;
    let run = this.plain;
    let { escape } = this;
    for (let index = 0; index < text.length; index += 1) {
      const code = text.charCodeAt(index);
      if (escape !== ground) {
        escape = escapeAfter(escape, code);
        continue;
      }
      const plain = code === 0x0d || code === 0x0a || printsInACell[code] === 1;
      if (!plain) {
        run = null;
        escape = escapeAfter(ground, code);
        continue;
      }
      if (!run) run = { from: this.written + index, rows: 0, column: -1, cuts: [], head: 0 };
      if (code === 0x0d) {
        run.column = 0;
        run.cuts.push(this.written + index + 1, run.rows);
      } else if (code === 0x0a) {
        run.rows += 1;
        // A line feed at a full row's end leaves the cursor in its last cell.
        if (run.column === columns) run.column = columns - 1;
      } else if (run.column >= 0) {
        if (run.column === columns) {
          run.rows += 1;
          run.column = 0;
          run.cuts.push(this.written + index, run.rows);
        }
        run.column += 1;
      }
    }
    this.plain = run;
    this.escape = escape;
  }

  /**
   * Drops the plain text queued before a row that has a full scrollback and two screens of rows
   * after it, and ends what is left before it with a CR. Once the terminal takes the rows after
   * that one, everything on it before them has scrolled out of the scrollback: rows the plain
   * text drew, or any the cursor had below it. Plain text changes no mode and moves the cursor
   * only down and along a row, so the screen, its scrollback and the cursor end as they would.
   * Not while the screen is scrolled back: what is drawn would move under the reader's eyes.
   */
  trim() {
    const run = this.plain;
    const { scrollback } = this.terminal.options;
    if (!run || !(scrollback >= 0)) return;
    const buffer = this.terminal.buffer?.active;
    if (buffer && buffer.viewportY !== buffer.baseY) return;
    const enough = scrollback + 2 * this.terminal.rows + 2;
    let cut = -1;
    while (run.head < run.cuts.length && run.rows - run.cuts[run.head + 1] >= enough) {
      cut = run.cuts[run.head];
      run.head += 2;
    }
    if (run.head > 65536) {
      run.cuts = run.cuts.slice(run.head);
      run.head = 0;
    }
    if (cut < 0) return;
    const first = this.queue.find((item) => item.at !== undefined);
    if (!first) return;
    const from = Math.max(run.from, first.at);
    if (from >= cut) return;
    // The queue in order: what comes before `from`, one CR, what comes from `cut` on. A CR that
    // an earlier trim put just before `from` serves again.
    const kept = [];
    let dropped = 0;
    let placed = false;
    const placeCR = () => {
      if (placed) return;
      placed = true;
      const last = kept.at(-1);
      if (last?.at === undefined && last?.text === '\r') return;
      kept.push({ text: '\r' });
      dropped -= 1;
    };
    for (const item of this.queue) {
      const end = item.at === undefined ? -Infinity : item.at + item.text.length;
      if (end <= from) {
        kept.push(item);
      } else if (item.at >= cut) {
        placeCR();
        kept.push(item);
      } else {
        if (item.at < from) kept.push({ text: item.text.slice(0, from - item.at), at: item.at });
        dropped += Math.min(end, cut) - Math.max(item.at, from);
        if (end > cut) {
          placeCR();
          kept.push({ text: item.text.slice(cut - item.at), at: cut });
        }
      }
    }
    placeCR();
    this.queue = kept;
    this.behind -= dropped;
    run.from = cut;
    this.release();
  }

  /**
   * Clears the screen, its scrollback and its modes, for a new run. The texts not yet given to the
   * terminal would be erased by it before they show: they are dropped (a run that wrote for a long
   * time has given its next run a clean screen at once).
   */
  reset() {
    const dropped = this.queue.filter((item) => item.text !== undefined);
    this.queue = this.queue.filter((item) => item.text === undefined);
    for (const item of dropped) this.behind -= item.text.length;
    this.plain = null;
    this.escape = ground;
    this.put({ reset: true });
    this.release();
  }

  resize(columns) {
    this.columns = columns;
    this.plain = null;
    this.put({ columns });
  }
  /**
   * While the page is hidden (held), the terminal is given nothing and nobody waits for it: the
   * texts wait in the queue, trimmed as ever, and the terminal takes them once the page shows
   * again. xterm.js takes each write in a timeout of its own, which a browser holds to one a
   * second or rarer in a hidden tab: a long run would wait a second for each part.
   */
  hold(held) {
    this.held = held;
    if (held) this.release();
    else this.next();
  }

  /** Whether the terminal is at most `limit` characters behind, or nobody waits for it. */
  within(limit) {
    return this.held || this.behind <= limit;
  }

  /** A promise that resolves once within(limit). */
  caughtUp(limit) {
    if (this.within(limit)) return Promise.resolve();
    return new Promise((resolve) => this.waiters.push({ limit, resolve }));
  }

  /** The cursor's shape: a block while typing overwrites, a line under the cell while it inserts. */
  cursor(overwrite) {
    this.terminal.options.cursorStyle = overwrite ? 'block' : 'underline';
  }

  put(item) {
    this.queue.push(item);
    this.next();
  }

  next() {
    while (this.queue.length > 0 && !this.writing && !this.held) {
      const item = this.queue.shift();
      if (item.reset) {
        this.terminal.reset();
      } else if (item.columns !== undefined) {
        this.terminal.resize(item.columns, this.terminal.rows);
      } else {
        this.writing = true;
        // A terminal may take it at once and call back before write() returns.
        this.terminal.write(item.text, () => {
          this.writing = false;
          this.behind -= item.text.length;
          this.release();
          this.next();
        });
      }
    }
  }

  noteFlood() {
    const flooding = this.behind > (this.flooding ? 0 : floodBehind);
    if (flooding === this.flooding) return;
    this.flooding = flooding;
    this.onFlood(flooding);
  }

  release() {
    this.noteFlood();
    const ready = this.waiters.filter(({ limit }) => this.within(limit));
    this.waiters = this.waiters.filter(({ limit }) => !this.within(limit));
    for (const { resolve } of ready) resolve();
  }
}

/**
 * A run's writes to the screen: what comes within one task is written at once, in order, a task
 * later. xterm.js takes one large write far faster than thousands of small ones (a pasted 255 x 255
 * matrix makes about 200,000 statements); the program still writes every statement as it ends.
 * The program's bytes are decoded here: CP 866 has one character per byte, so the pieces decode
 * alike apart or together. They are gathered in one buffer, as the UTF-16 code of each byte's
 * character, with the short texts of the echo between them (a pasted line's, echoed after each
 * question), and decoded once for all of them until a long text: a decoder call and an array kept
 * for each statement cost more than the statement's own few bytes, and browsers decode UTF-16 far
 * faster than CP 866.
 */
// The UTF-16 code of each byte's character in CP 866, and the byte order of a Uint16Array here.
const cp866Units = Uint16Array.from({ length: 256 }, (_, byte) => cp866Characters.charCodeAt(byte));
const littleEndian = new Uint8Array(Uint16Array.of(1).buffer)[0] === 1;
// The longest text of the echo that goes into the same buffer, a character at a time.
const shortText = 64;

export class ScreenWriter {
  constructor(screen, scheduler) {
    this.screen = screen;
    this.scheduler = scheduler;
    this.texts = [];  // the texts to write, the echo's and the program's decoded
    this.units = new Uint16Array(65536);  // the program's characters after the last text
    this.used = 0;  // how many of this.units are in use
    this.decoder = new TextDecoder(littleEndian ? 'utf-16le' : 'utf-16be');
    this.stopped = false;
  }

  /** A text of the echo, or the program's bytes. */
  put(textOrBytes) {
    if (textOrBytes.length === 0 || this.stopped) return;
    if (this.texts.length === 0 && this.used === 0) this.scheduler.later(() => this.flush());
    // Each kind by a function of its own, which the engine then compiles for that kind alone.
    if (typeof textOrBytes === 'string') this.addText(textOrBytes);
    else this.addBytes(textOrBytes);
  }

  /**
   * A new width, taken after what was put before it, which is written now: the width is the
   * terminal's, and stays when the run stops.
   */
  resize(columns) {
    if (!this.stopped) this.flush();
    this.screen.resize(columns);
  }

  addText(text) {
    if (text.length <= shortText) {
      const used = this.used;
      this.units = roomFor(this.units, used + text.length, used);
      const { units } = this;
      for (let at = 0; at < text.length; at += 1) units[used + at] = text.charCodeAt(at);
      this.used = used + text.length;
      return;
    }
    this.decodeBytes();
    this.texts.push(text);
  }

  addBytes(bytes) {
    const used = this.used;
    this.units = roomFor(this.units, used + bytes.length, used);
    const { units } = this;
    const codes = cp866Units;
    for (let at = 0; at < bytes.length; at += 1) units[used + at] = codes[bytes[at]];
    this.used = used + bytes.length;
  }

  /** The program's bytes gathered so far, decoded, after the texts. */
  decodeBytes() {
    if (this.used === 0) return;
    this.texts.push(this.decoder.decode(this.units.subarray(0, this.used)));
    this.used = 0;
  }

  flush() {
    this.decodeBytes();
    if (this.texts.length === 0) return;
    const text = this.texts.length === 1 ? this.texts[0] : this.texts.join('');
    this.texts = [];
    this.screen.write(text);
  }

  stop() {
    this.stopped = true;
    this.texts = [];
    this.used = 0;
  }
}

export class Run {
  /**
   * name        the program's name;
   * replay      the link's input, typed ahead before the program first reads;
   * load(name)  a promise of the program's factory (program.js);
   * screen      the TerminalScreen of the terminal;
   * scheduler   { now(), later(task, ms), cancel(id) }, the page's clock and tasks;
   * width       the terminal's width in columns;
   * changed(run, event, detail)  the run's state changed (run.state), on an event of
   *             run-states.js: the exit code, or the error's message;
   * given(run)  the input given so far (run.typed()) has changed;
   * trace       passed to the line input (for the tests).
   */
  constructor({ name, replay = '', load, screen, scheduler, width = 80, changed = () => {},
    given = () => {}, trace }) {
    this.name = name;
    this.replayed = replay;
    this.load = load;
    this.screen = screen;
    this.scheduler = new RunScheduler(scheduler);
    this.writer = new ScreenWriter(screen, this.scheduler);
    this.onChanged = changed;
    this.state = 'loading';
    this.program = null;
    this.lastShown = 0;  // the last byte the program wrote
    this.input = new LineInput({
      echo: (text) => this.writer.put(text),
      scheduler: this.scheduler,
      width,
      // The programs ask with a colon at the end of the question; a read after anything else is
      // the wait for Enter that ends every program.
      waiting: (isWaiting) => {
        this.event(isWaiting ? (this.lastShown === 0x3a ? 'asks' : 'asks-enter') : 'answered');
      },
      given: () => given(this),
      mode: (overwrite) => this.screen.cursor(overwrite),
      trace,
    });
  }

  /** Starts the run on a clean screen; a promise of its program's start. */
  async start() {
    this.screen.reset();
    this.screen.cursor(false);
    this.onChanged(this, 'start');
    this.input.replay(this.replayed);
    let factory;
    try {
      factory = await this.load(this.name);
    } catch (error) {
      this.event('not-loaded', error.message);
      return;
    }
    if (this.state === 'stopped') return;
    this.event('loaded');
    const show = (bytes) => this.show(bytes);
    this.program = startProgram(factory, `${this.name}.js`, {
      stdoutKind: 'character_device',
      // The program reads on only while the screen is at most screenBehind characters behind:
      // it writes far faster than the terminal shows, and would leave it seconds behind.
      read: (size) => this.screen.caughtUp(screenBehind).then(() => this.input.read(size)),
      readNow: (size) => (this.screen.within(screenBehind) ? this.input.readNow(size) : null),
      writeOutput: show,
      writeError: show,
      pauseDue: () => this.input.pauseDue(),
      pause: () => this.input.pause(),
      exit: (code) => this.event('exit', code),
      failed: (error) => this.event('error', error.message),
    });
  }

  event(name, detail) {
    const state = nextRunState(this.state, name);
    if (state === this.state) return;
    this.state = state;
    // A run that has ended takes no more keys, nor the rest of a paste.
    if (!takesKeys(state)) this.input.stop();
    this.onChanged(this, name, detail);
  }

  get takesKeys() {
    return takesKeys(this.state);
  }

  /** The program's bytes, on the screen before the line being edited. */
  show(bytes) {
    if (bytes.length === 0) return;
    this.lastShown = bytes[bytes.length - 1];
    // The echoes by index: a destructuring costs more than the rest for a statement's bytes.
    const around = this.input.outputAround(bytes);
    this.writer.put(around[0]);
    this.writer.put(bytes);
    this.writer.put(around[1]);
  }

  keys(data) {
    if (this.takesKeys) this.input.keys(data);
  }

  paste(text) {
    if (this.takesKeys) this.input.paste(text);
  }

  /**
   * The terminal's new width: the prompt and the line being edited drawn again at it, also when
   * the run has ended (the terminal rewraps every row but the cursor's logical line, which it
   * leaves to the program).
   */
  resize(columns) {
    const [before, after] = this.input.resize(columns);
    this.writer.put(before);
    this.writer.resize(columns);
    this.writer.put(after);
  }

  /** Ends the run as failed, for an error caught elsewhere (see program.js). */
  fail(error) {
    if (this.program && this.takesKeys) this.program.fail(error);
  }

  /** Stops the run and everything it started (see above). */
  stop() {
    this.event('stop');
    this.scheduler.cancel();
    this.writer.stop();
    this.input.stop();
    if (this.program) this.program.stop();
  }

  /** The bytes of standard output or error so far ('stdout', 'stderr'); none before the start. */
  written(which) {
    return this.program ? this.program[which]() : new Uint8Array(0);
  }

  typed() {
    return this.input.typed();
  }

  typedLength() {
    return this.input.typedLength();
  }
}
