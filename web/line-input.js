// SPDX-License-Identifier: MIT
// The console's line input, between the terminal's keys and the program's reads: the line editor
// (line-editor.js) takes the keys, the echo (echo.js) shows them, and the input queue
// (input-queue.js) holds the lines handed on Enter until the program reads them, encoded to CP 866
// with CR LF after each as a console hands them: every byte the line holds, control bytes
// included, reaches the program. A paste is typed as it is, a part at a time when it is long; a
// link's input is replayed a line at a time, each when the program reads with nothing left, so
// that it looks as the run typed.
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
   *   piece of terminal input), 'paste' (a part of a paste, or a line of a replay), 'output' (the
   *   program's text), 'resize' (a new width).
   */
  constructor({ echo, scheduler, width = 80, waiting = () => {}, inputChanged = () => {},
    mode = () => {}, trace }) {
    this.echo = echo;
    this.scheduler = scheduler;
    this.onWaiting = waiting;
    this.onInputChanged = inputChanged;
    this.onMode = mode;
    // Without a trace, the texts it would take are not cut out: a pasted matrix makes 65,000.
    this.tracing = trace !== undefined;
    this.trace = trace ?? (() => {});
    this.editor = new LineEditor();
    this.screen = new Echo(cp866Characters, width);
    this.input = new InputQueue();
    this.pending = null;  // a read that waits: its size and its promise's resolve
    this.queue = [];  // keys and pastes not yet taken: a long paste is taken a part at a time
    this.shown = '';  // echo collected while keys are taken, shown once they all are
    this.encoded = new Uint8Array(256);  // a pasted line in CP 866, as pastePart() encodes it
    this.slices = new TimeSlices(scheduler);  // the program's time between two tasks (see serve)
    this.stopped = false;
  }

  /** Keys from the terminal: one key, or several that came at once (not a paste). */
  keys(data) {
    this.take({ keys: data });
  }

  /**
   * A text pasted: every character is typed as it is, each line end (LF, CR LF or CR) hands the
   * line, and a Ctrl+Z at the start of a line ends the input as the key does.
   */
  paste(text) {
    this.take({ paste: text, at: 0 });
  }

  take(item) {
    if (this.stopped) return;
    this.queue.push(item);
    if (this.queue.length === 1) this.work();
  }

  /**
   * Takes keys and pastes in order. A paste is taken a part at a time: after 20 ms the rest waits
   * for the next task, so that its echo shows and the program reads while a long one is taken.
   */
  work() {
    const due = this.slices.deadline(20);
    while (this.queue.length > 0 && !this.stopped) {
      const item = this.queue[0];
      if (item.keys !== undefined) {
        this.trace('keys', item.keys);
        for (const key of splitKeys(item.keys)) {
          if (!this.input.ended) this.apply(this.editor.key(key, cp866Encode));
        }
      } else {
        let looked = item.at;
        while (item.at < item.paste.length && !this.input.ended) {
          if (item.at - looked >= pastedPerLook) {
            if (due()) break;
            looked = item.at;
          }
          item.at = this.pastePart(item.paste, item.at);
        }
        if (item.at < item.paste.length && !this.input.ended) {
          this.flush();
          this.scheduler.later(() => this.work());
          return;
        }
      }
      this.queue.shift();
    }
    this.flush();
  }

  /**
   * Types text[at ...] up to its line end, or a long part of it, and hands the line at its end;
   * gives where the rest starts.
   */
  pastePart(text, at) {
    if (this.editor.length === 0 && text[at] === '\x1a') {
      this.trace('paste', text.slice(at));
      this.apply({ ended: '^Z' });
      return text.length;
    }
    const stop = Math.min(text.length, at + 65536);
    let end = at;
    while (end < stop && text[end] !== '\n' && text[end] !== '\r') end += 1;
    const next = end === stop ? end : end + (text.startsWith('\r\n', end) ? 2 : 1);
    if (this.tracing) this.trace('paste', text.slice(at, next));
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
      this.shown += this.screen.moveTo(this.screen.places[editor.cursor]);
    } else if (edit.from !== undefined) {
      this.shown += this.screen.edited(editor.line, edit.from, editor.cursor);
      this.onInputChanged();
    } else if (edit.handed) {
      this.shown += this.screen.handed(edit.handed);
      this.input.hand(edit.handed);
      this.onInputChanged();
      this.serve();
    } else if (edit.ended) {
      this.shown += this.screen.ended(edit.ended);
      this.input.end();
      this.onInputChanged();
      this.serve();
    } else if (edit.mode) {
      this.onMode(editor.overwrite);
    }
  }

  /**
   * A link's input: its lines are handed one at a time, each when the program reads with
   * nothing left to read, so that each answer shows after the question it answers, as typed.
   */
  replay(text) {
    this.input.replay(text);
    this.serve();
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
    return this.screen.output(shown, editor.length > 0 ? editor.line : emptyLine, editor.cursor);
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
    if (this.stopped) return this.screen.resize(width, [], 0);
    return this.screen.resize(width, this.editor.line, this.editor.cursor);
  }

  /** The input given so far, as the link to this run gives it again: each line ends in LF. */
  typed() {
    return this.input.typed(cp866Decode, cp866Decode(this.editor.line));
  }

  /** The number of bytes of input given so far, for a size limit. */
  typedLength() {
    return this.input.typedLength(this.editor.length);
  }

  flush() {
    if (this.shown) this.echo(this.shown);
    this.shown = '';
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
    this.replayNext();
    return this.input.take(size);
  }

  /**
   * After one of the program's writes: whether the program has run for its time without a pause
   * (then it pauses(), and the screen shows what it has done). A program writes thousands of
   * statements between two reads at the end of a long input.
   */
  pauseDue() {
    return this.slices.overAfterWrite();
  }

  /**
   * A promise resolved in a later task, which starts the program's next time without a pause:
   * after a write (pauseDue()), or before a read is answered (serve()).
   */
  pause() {
    return this.slices.pause();
  }

  /** With nothing typed or queued, the link's next line, if any, is handed as if pasted. */
  replayNext() {
    if (!this.input.empty() || this.queue.length !== 0) return;
    const line = this.input.replayLine();
    if (line !== null) this.paste(line);
  }

  serve() {
    if (!this.pending || this.stopped) return;
    this.replayNext();
    if (!this.pending) return;  // a line replayed was read already, as it was handed
    const part = this.input.take(this.pending.size);
    if (part === null) return;
    const { resolve, waited } = this.pending;
    this.pending = null;
    if (waited) this.onWaiting(false);
    // Reads that are served at once run the program without a pause; every so often one waits
    // for the next task, so that the screen shows what the program has done so far and the page
    // answers its user while a long input is read.
    if (waited) {
      this.slices.begin();
      resolve(part);
    } else if (!this.slices.over()) {
      resolve(part);
    } else {
      this.pause().then(() => resolve(part));
    }
  }

  /**
   * Ends the line input: no key or paste is taken, no read is answered, nothing is shown; the line
   * on screen stays as it is shown, also at a new width (resize()).
   */
  stop() {
    this.stopped = true;
    this.screen.freeze();
    this.queue = [];
    this.pending = null;
    this.shown = '';
  }
}
