// SPDX-License-Identifier: MIT
// The console's line input, between the terminal's keys and the program's reads, with echo and
// line input on, as the Windows console for which the programs are made: keys and pastes are
// typed ahead, unseen, and taken when the program reads with nothing left to read, up to the
// Enter that ends a line. Only then the line editor (line-editor.js) takes them and the echo
// (echo.js) shows them, after the program's question, and the input queue (input-queue.js)
// holds the line handed until the program has read all of it, encoded to CP 866 with CR LF as
// a console hands it: every byte the line holds, control bytes included, reaches the program.
// So a paste, or a link's input (typed ahead before the run begins), shows each answer after
// the question it answers, as the same run typed.
//
// Time comes from the scheduler passed in: { now() in ms, later(task) to run a task soon }.
// Nothing here touches the page: the same code runs under Node in the tests.
import { cp866Characters, cp866Encode, cp866EncodeInto, cp866Decode } from './cp866.js';
import { splitKeys, LineEditor, emptyLine } from './line-editor.js';
import { Echo } from './echo.js';
import { InputQueue } from './input-queue.js';
import { roomFor } from './typed-arrays.js';
import { TimeSlices } from './scheduler.js';

// The clock is looked at once every so many characters of a paste: a look costs a browser about as
// much as a short line's own work (see TimeSlices).
const pastedPerLook = 1024;

export class LineInput {
  /**
   * echo(text): shows text on the screen, as the console's echo.
   * scheduler: { now(), later(task) }, the clock and the tasks.
   * width: the terminal's width in columns (resize() gives a new one).
   * waiting(isWaiting): a read starts to wait for a line (true) or gets one (false).
   * inputChanged(): the input given so far (typed()) has changed: a line edited or handed, or
   *   the end.
   * mode(overwrite): Insert switched overwriting on or off.
   * trace(kind, value): what the line input takes, in the order taken, for the tests: 'keys' (a
   *   piece of terminal input), 'paste' (a text pasted), 'replay' (a link's input), 'output' (the
   *   program's text), 'resize' (a new width), and 'read' (a read with no line left to read
   *   begins to take what is typed ahead).
   */
  constructor({ echo, scheduler, width = 80, waiting = () => {}, inputChanged = () => {},
    mode = () => {}, trace }) {
    this.echo = echo;
    this.scheduler = scheduler;
    this.onWaiting = waiting;
    this.onInputChanged = inputChanged;
    this.onMode = mode;
    this.trace = trace ?? (() => {});
    this.editor = new LineEditor();
    this.lineEcho = new Echo(cp866Characters, width);  // what the screen shows of the line
    this.input = new InputQueue();
    this.pending = null;  // a read that waits: its size and its promise's resolve
    // Keys (split) and pastes typed ahead and not yet taken, each with where its rest starts.
    this.queue = [];
    this.resuming = false;  // the rest of a long line is taken in a later task (see takeLine)
    this.echoed = '';  // echo collected while keys are taken, shown once a line is
    this.encoded = new Uint8Array(256);  // a pasted line in CP 866, as pastePart() encodes it
    this.slices = new TimeSlices(scheduler);  // the program's time between two tasks (see serve)
    this.stopped = false;
  }

  /**
   * Keys from the terminal: one key, or several that came at once (not a paste). They wait, typed
   * ahead, until a read takes them.
   */
  keys(data) {
    if (this.takes()) {
      this.trace('keys', data);
      this.typeAhead({ keys: splitKeys(data), at: 0 });
    }
  }

  /**
   * A text pasted, typed ahead as keys are: every character is typed as it is, each line end (LF,
   * CR LF or CR) is Enter, and a Ctrl+Z at the start of a line ends the input as the key does.
   */
  paste(text) {
    if (this.takes()) {
      this.trace('paste', text);
      this.typeAhead({ paste: text, at: 0 });
    }
  }

  /**
   * A link's input, typed ahead as a paste before the program first reads: each line is echoed
   * and handed when the program reads it, after the question it answers. What is not yet taken of
   * it stays in the link (typed()).
   */
  replay(text) {
    if (text && this.takes()) {
      this.trace('replay', text);
      this.typeAhead({ paste: text, at: 0, replay: true });
    }
  }

  /** Whether keys are still taken: not after the run stopped, nor after the input's end. */
  takes() {
    return !this.stopped && !this.input.ended;
  }

  typeAhead(item) {
    this.queue.push(item);
    // A read that waits takes them at once, as they come.
    if (this.pending) this.serve();
  }

  /**
   * The read of a line: takes what is typed ahead, in order, until Enter hands a line or the
   * input ends; the rest waits for the next read. Each key is edited and echoed as it is taken. A
   * pasted line is taken 64 K characters at a time, and the rest of a longer one in a later task
   * once the program's time is up (see serve()), so that the page keeps answering.
   */
  takeLine() {
    if (this.resuming) return;
    const { queue, input } = this;
    while (queue.length > 0 && input.empty()) {
      const item = queue[0];
      if (item.keys !== undefined) {
        const { keys } = item;
        while (item.at < keys.length && input.empty()) {
          this.apply(this.editor.key(keys[item.at], cp866Encode));
          item.at += 1;
        }
        if (item.at < keys.length) break;
      } else {
        let looked = item.at;
        while (item.at < item.paste.length && input.empty()) {
          if (item.at - looked >= pastedPerLook) {
            if (this.slices.over()) {
              this.resume();
              break;
            }
            looked = item.at;
          }
          item.at = this.pastePart(item.paste, item.at);
        }
        if (item.at < item.paste.length) break;
      }
      queue.shift();
    }
    // After the input's end nothing typed ahead is read.
    if (input.ended) queue.length = 0;
    this.flush();
  }

  /** The rest of a long line is taken in the next task, the program's time begun anew. */
  resume() {
    this.resuming = true;
    this.slices.pause().then(() => {
      this.resuming = false;
      this.serve();
    });
  }

  /**
   * Types text[at ...] up to its line end, or a long part of it, and hands the line at its end;
   * gives where the rest starts.
   */
  pastePart(text, at) {
    if (this.editor.length === 0 && text[at] === '\x1a') {
      this.apply({ ended: '^Z' });
      return text.length;
    }
    const stop = Math.min(text.length, at + 65536);
    let end = at;
    while (end < stop && text[end] !== '\n' && text[end] !== '\r') end += 1;
    const next = end === stop ? end : end + (text.startsWith('\r\n', end) ? 2 : 1);
    this.encoded = roomFor(this.encoded, end - at, 0);
    this.apply(this.editor.insert(this.encoded, cp866EncodeInto(text, at, end, this.encoded)));
    if (end < stop) this.apply(this.editor.enter());
    return next;
  }

  /** An edit of the line editor: to the screen, to the input queue, to the page. */
  apply(edit) {
    if (!edit) return;
    const { editor } = this;
    if (edit.moved) {
      this.echoed += this.lineEcho.moveTo(this.lineEcho.place(editor.cursor));
    } else if (edit.from !== undefined) {
      this.echoed += this.lineEcho.edited(editor.line, edit.from, editor.cursor);
      this.onInputChanged();
    } else if (edit.handed) {
      this.echoed += this.lineEcho.handed(edit.handed);
      this.input.hand(edit.handed);
      this.onInputChanged();
    } else if (edit.ended) {
      this.echoed += this.lineEcho.ended(edit.ended);
      this.input.end();
      this.onInputChanged();
    } else if (edit.mode) {
      this.onMode(editor.overwrite);
    }
  }

  /**
   * The program's text for the screen, a string or its bytes (CP 866, a character a byte), shown
   * by the caller between the two echoes this gives: the one that goes before it and the one
   * that goes after it. The line being edited stays the last thing on the screen.
   */
  outputAround(shown) {
    this.trace('output', shown);
    // Most of the program's text comes with no line being edited: no view of it is made then.
    const { editor } = this;
    return this.lineEcho.output(shown, editor.length > 0 ? editor.line : emptyLine, editor.cursor);
  }

  /** The same as one text: the program's text with the echoes around it. */
  output(text) {
    const [before, after] = this.outputAround(text);
    return before + text + after;
  }

  /**
   * A new width: the echo that goes to the terminal before it takes the width (which erases the
   * prompt and the line), and the one after (which draws them again at that width).
   */
  resize(width) {
    this.trace('resize', width);
    if (this.stopped) return this.lineEcho.resize(width, [], 0);
    return this.lineEcho.resize(width, this.editor.line, this.editor.cursor);
  }

  /**
   * The input given so far, as the link to this run gives it again: each line taken ends in LF,
   * then the line on screen, then what is not yet taken of a link's input. Keys and pastes typed
   * ahead are in it once a read has taken them.
   */
  typed() {
    const replay = this.replayLeft();
    return this.input.typed(cp866Decode, cp866Decode(this.editor.line)) +
      (replay ? replay.paste.slice(replay.at) : '');
  }

  /** The number of bytes of input given so far, for a size limit. */
  typedLength() {
    const replay = this.replayLeft();
    return this.input.typedLength(this.editor.length) +
      (replay ? replay.paste.length - replay.at : 0);
  }

  /** A link's input not yet all taken: the first thing typed ahead, when there is one. */
  replayLeft() {
    const first = this.queue[0];
    return first?.replay ? first : null;
  }

  flush() {
    if (this.echoed) this.echo(this.echoed);
    this.echoed = '';
  }

  /** The program's read: a promise of at most `size` bytes, up to one line; none at the end. */
  read(size) {
    return new Promise((resolve) => {
      if (this.stopped) return;
      this.pending = { size, resolve };
      this.serve();
      if (this.pending) {
        this.pending.waited = true;
        this.onWaiting(true);
      }
    });
  }

  /**
   * The program's read answered at once: at most `size` bytes, up to one line, none at the end;
   * null when it must wait, for a line or for the screen (see serve), and then read() is asked.
   */
  readNow(size) {
    if (this.stopped || this.pending) return null;
    if (this.slices.overAfterRead()) return null;
    return this.next(size);
  }

  /**
   * The next bytes of the lines handed, at most `size`, up to a line's end: with none left, a line
   * is taken from what is typed ahead (takeLine()). Null when there is none yet.
   */
  next(size) {
    const part = this.input.take(size);
    if (part !== null || this.queue.length === 0) return part;
    this.trace('read');
    this.takeLine();
    return this.input.take(size);
  }

  /**
   * After one of the program's writes, of so many statements: whether the program has run for its
   * time without a pause (then it pauses(), and the screen shows what it has done). A program
   * writes thousands of statements between two reads at the end of a long input.
   */
  pauseDue(statements = 1) {
    return this.slices.overAfterWrite(statements);
  }

  /**
   * A promise resolved in a later task, which starts the program's next time without a pause:
   * after a write (pauseDue()), or before a read is answered (serve()).
   */
  pause() {
    return this.slices.pause();
  }

  serve() {
    if (!this.pending || this.stopped) return;
    const { size, resolve, waited } = this.pending;
    // A read that waited begins the program's time anew when it is answered, and the taking of
    // a long line with it.
    if (waited) this.slices.begin();
    const part = this.next(size);
    if (part === null) return;
    this.pending = null;
    if (waited) this.onWaiting(false);
    // Reads that are served at once run the program without a pause; every so often one waits
    // for the next task, so that the screen shows what the program has done so far and the page
    // answers its user while a long input is read.
    if (waited || !this.slices.over()) {
      resolve(part);
    } else {
      this.pause().then(() => resolve(part));
    }
  }

  /**
   * Ends the line input: no key or paste is taken, no read is answered, nothing is shown; the line
   * on screen stays as it is shown, also at a new width (resize()). What is typed ahead is dropped,
   * but for the rest of a link's input, which stays in typed().
   */
  stop() {
    this.stopped = true;
    this.lineEcho.freeze();
    // What the program did not read of a link's input stays in the link, as it was given.
    const replay = this.replayLeft();
    this.queue = replay ? [replay] : [];
    this.pending = null;
    this.echoed = '';
  }
}
