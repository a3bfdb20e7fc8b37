// SPDX-License-Identifier: MIT
// The console's line input, between the terminal's keys and the program's reads. It keeps the
// line being edited, echoes it, and hands it on Enter, with CR LF after it as a console hands it,
// encoded to CP 866: every byte the line holds, control bytes included, reaches the program.
// Lines handed and not yet read wait in order, so that a paste of several lines gives several
// answers. Ctrl+Z (or Ctrl+D) at the start of a line ends the input: every later read gets nothing.
// A paste is typed as it is, a part at a time when it is long; a link's input is replayed a line
// at a time, each when the program reads with nothing left, so that it looks as the run typed.
//
// The echo is drawn on the terminal's screen with the cursor moves of a VT terminal (xterm.js):
// the line input knows where its line starts because every text that goes to the screen passes
// through it (output() for the program's, its own echo for the rest), and redraws the line in
// place on every edit, across the rows it wraps over. Nothing here touches the page: the same
// code runs under Node in the tests (tests/web/line-input-test.js).
/* exported LineInput, cp866Encode */
'use strict';

// CP 866 both ways: ASCII below 0x80 and the browser's own decoder above (Node's decoder, from
// ICU, swaps a few control bytes that the browser's leaves as ASCII).
const cp866Characters = String.fromCharCode(...Array(128).keys()) +
  new TextDecoder('ibm866').decode(Uint8Array.from({ length: 128 }, (_, byte) => 0x80 + byte));
// The byte of each UTF-16 code unit; -1 where CP 866 has none.
const cp866Bytes = new Int16Array(0x10000).fill(-1);
for (let byte = 0; byte < 256; byte += 1) cp866Bytes[cp866Characters.charCodeAt(byte)] = byte;
const questionMark = 0x3f;
const lineEnd = [0x0d, 0x0a];
const tab = 0x09;
const endOfInput = 0x1a;
const tabStop = 8;

// The keys that xterm.js sends as escape sequences and the line input uses, by their final
// character: CSI A .. CSI H and SS3 A .. SS3 H (the cursor keys in either cursor mode), and the
// CSI n ~ keys of the editing block.
const cursorKeys = { A: 'up', B: 'down', C: 'right', D: 'left', H: 'home', F: 'end' };
const tildeKeys = { 1: 'home', 2: 'insert', 3: 'delete', 4: 'end', 7: 'home', 8: 'end' };
const controlKeys = {
  '\r': 'enter', '\x7f': 'backspace', '\b': 'backspace', '\x1a': 'ctrl-z', '\x04': 'ctrl-d',
  '\x03': 'ctrl-c', '\x16': 'ctrl-v',
};

/** The bytes of a text in CP 866; a character that CP 866 lacks becomes '?'. */
function cp866Encode(text) {
  const bytes = [];
  for (let at = 0; at < text.length; at += 1) {
    const unit = text.charCodeAt(at);
    const byte = cp866Bytes[unit];
    bytes.push(byte >= 0 ? byte : questionMark);
    // A character outside the 16-bit plane is one '?', not two.
    if (unit >= 0xd800 && unit < 0xdc00 && at + 1 < text.length) at += 1;
  }
  return bytes;
}

function cp866Decode(bytes) {
  const parts = [];
  for (let at = 0; at < bytes.length; at += 4096) {
    parts.push(String.fromCharCode(...bytes.slice(at, at + 4096).map(
      (byte) => cp866Characters.charCodeAt(byte))));
  }
  return parts.join('');
}

/**
 * The keys of one piece of terminal input: each an editing key's name or a character typed.
 * An escape sequence the line input does not know is one key that does nothing ('other'); an ESC
 * that begins no sequence is the Escape key, and what follows it is read as keys of its own.
 */
function splitKeys(data) {
  const keys = [];
  for (let at = 0; at < data.length;) {
    // eslint-disable-next-line no-control-regex -- the escape sequences of keys
    const found = /^\x1b(?:\[([0-9;]*)([\x40-\x7e])|O([\x40-\x7e]))/.exec(data.slice(at, at + 16));
    if (found) {
      const [sequence, parameters, final, ss3] = found;
      const first = (parameters ?? '').split(';')[0];
      keys.push((final === '~' ? tildeKeys[first] : cursorKeys[final ?? ss3]) ?? 'other');
      at += sequence.length;
    } else if (data[at] === '\x1b') {
      keys.push('escape');
      at += 1;
    } else {
      const character = String.fromCodePoint(data.codePointAt(at));
      keys.push(controlKeys[character] ?? { character });
      at += character.length;
    }
  }
  return keys;
}

class LineInput {
  /**
   * echo(text): shows text on the screen, as the console's echo.
   * columns(): the terminal's width in characters.
   * waiting(isWaiting): a read starts to wait for a line (true) or gets one (false).
   * given(): the input given so far (typed()) has grown: a line handed, or the input ended.
   */
  constructor({ echo, columns = () => 80, waiting = () => {}, given = () => {} }) {
    this.echo = echo;
    this.columns = columns;
    this.onWaiting = waiting;
    this.onGiven = given;
    this.line = [];  // the bytes of the line being edited
    this.cursor = 0;  // where in it the next character goes
    this.overwrite = false;  // Insert: typed characters replace those under the cursor
    this.history = [];  // the lines handed, for Up and Down
    this.browsing = 0;  // the line of history that Up and Down show; its length for the new one
    this.draft = [];  // the new line, kept while Up and Down show older ones
    this.handed = [];  // the lines handed, each with its CR LF
    this.next = 0;  // the first of them not read to its end
    this.readFrom = 0;  // how much of that one has been read
    this.ended = false;  // Ctrl+Z or Ctrl+D at the start of a line: no more input
    this.pending = null;  // a read that waits: its size and its promise's resolve
    this.replayText = '';  // a link's input, handed a line at a time as the program reads
    this.replayAt = 0;  // where its next line starts
    this.replayMarks = {};  // where its next LF and CR are, once looked for
    this.typedCount = 0;  // the bytes of the lines handed (history), a line end each
    this.queue = [];  // keys and pastes not yet taken: a long paste is taken a part at a time
    this.shown = '';  // echo collected while keys are taken, shown once they all are
    this.sliceStart = 0;  // when the reads served without a pause began (see serve)
    // The screen: the column where the program's output left the cursor (the terminal's width
    // when a row was filled and the next character goes to the next row), where the line starts,
    // and the cursor's row (counted from the line's first) and column.
    this.column = 0;
    this.start = 0;
    this.places = [0];  // where each character of the line starts, counted in cells
    this.at = { row: 0, x: 0 };
    this.prompt = [];  // the program's text since its last line break, in the pieces shown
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
    this.queue.push(item);
    if (this.queue.length === 1) this.work();
  }

  /**
   * Takes keys and pastes in order. A paste is taken a part at a time: after 20 ms the rest waits
   * for the next task, so that its echo shows and the program reads while a long one is taken.
   */
  work() {
    const until = Date.now() + 20;
    while (this.queue.length > 0) {
      const item = this.queue[0];
      if (item.keys !== undefined) {
        for (const key of splitKeys(item.keys)) {
          if (!this.ended) this.key(key);
        }
      } else {
        while (item.at < item.paste.length && !this.ended && Date.now() <= until) {
          item.at = this.pastePart(item.paste, item.at);
        }
        if (item.at < item.paste.length && !this.ended) {
          this.flush();
          setTimeout(() => this.work());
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
    if (this.line.length === 0 && text[at] === '\x1a') {
      this.endInput('^Z');
      return text.length;
    }
    const stop = Math.min(text.length, at + 65536);
    let end = at;
    while (end < stop && text[end] !== '\n' && text[end] !== '\r') end += 1;
    this.insert(cp866Encode(text.slice(at, end)));
    if (end === stop) return end;
    this.enter();
    return end + (text.startsWith('\r\n', end) ? 2 : 1);
  }

  /**
   * A link's input: its lines are handed one at a time, each when the program reads with
   * nothing left to read, so that each answer shows after the question it answers, as typed.
   */
  replay(text) {
    this.replayText = text;
    this.replayAt = 0;
    this.replayMarks = {};
    this.serve();
  }

  /** The program's text for the screen, and the line being edited drawn again after it. */
  output(text) {
    const [before, after] = this.outputAround(text);
    return before + text + after;
  }

  /**
   * The same for the program's text as a string or as its bytes (CP 866, a character a byte),
   * shown by the caller: the echo that goes before it and the one that goes after it.
   */
  outputAround(shown) {
    const before = this.moveTo(this.places[this.line.length]);
    this.column = advance(this.at.x, shown, this.columns());
    let lineBreak = shown.length - 1;
    while (lineBreak >= 0 && !isLineBreak(shown[lineBreak])) lineBreak -= 1;
    if (lineBreak >= 0) this.prompt = [];
    this.prompt.push(shown.slice(lineBreak + 1));
    this.startLine();
    return [before, this.line.length > 0 ? this.redraw(0, this.cursor) : ''];
  }

  /**
   * The echo that draws the prompt (the program's text since its last line break) and the line
   * being edited again, at the terminal's width as it now is, from the start of the prompt's
   * first row, where the cursor must stand with everything after it erased. The cursor ends
   * where it was in the line.
   */
  redrawAll() {
    const prompt = this.prompt.map((piece) => (typeof piece === 'string' ? piece :
      cp866Decode(Array.from(piece)))).join('');
    this.prompt = [prompt];
    this.at = { row: 0, x: 0 };
    this.column = advance(0, prompt, this.columns());
    this.startLine();
    return prompt + (this.line.length > 0 ? this.redraw(0, this.cursor) : '');
  }

  /** The input given so far, as the link to this run gives it again: each line ends in LF. */
  typed() {
    const rest = this.replayText.slice(this.replayAt);
    return this.history.map((line) => `${cp866Decode(line)}\n`).join('') +
      (this.ended && !rest ? '\x1a' : '') + rest;
  }

  /** The number of bytes of input given so far, for a size limit. */
  typedLength() {
    return this.typedCount + (this.ended ? 1 : 0) + this.replayText.length - this.replayAt;
  }

  key(key) {
    const end = this.line.length;
    switch (key.character === undefined ? key : 'character') {
      case 'enter': this.enter(); break;
      case 'backspace': if (this.cursor > 0) this.remove(this.cursor - 1); break;
      case 'delete': if (this.cursor < end) this.remove(this.cursor); break;
      case 'left': this.place(Math.max(0, this.cursor - 1)); break;
      case 'right': this.place(Math.min(end, this.cursor + 1)); break;
      case 'home': this.place(0); break;
      case 'end': this.place(end); break;
      case 'escape': this.replace([]); break;
      case 'insert': this.overwrite = !this.overwrite; break;
      case 'up': this.browse(-1); break;
      case 'down': this.browse(1); break;
      // Ctrl+C and Ctrl+V are the page's (copy and paste); here they do nothing.
      case 'ctrl-c': case 'ctrl-v': case 'other': break;
      case 'ctrl-z':
        if (end === 0) this.endInput('^Z');
        else this.insert([endOfInput]);
        break;
      case 'ctrl-d':
        if (end === 0) this.endInput('^D');
        else this.insert([0x04]);
        break;
      case 'character': this.insert(cp866Encode(key.character)); break;
    }
  }

  enter() {
    this.shown += `${this.moveTo(this.places[this.line.length])}\r\n`;
    const handed = new Uint8Array(this.line.length + lineEnd.length);
    handed.set(this.line);
    handed.set(lineEnd, this.line.length);
    this.handed.push(handed);
    this.typedCount += this.line.length + 1;
    this.history.push(this.line);
    this.browsing = this.history.length;
    this.draft = [];
    this.line = [];
    this.cursor = 0;
    this.column = 0;
    this.prompt = [];
    this.startLine();
    this.onGiven();
    this.serve();
  }

  endInput(shown) {
    this.shown += `${shown}\r\n`;
    this.ended = true;
    this.column = 0;
    this.prompt = [];
    this.startLine();
    this.onGiven();
    this.serve();
  }

  insert(bytes) {
    if (bytes.length === 0) return;
    const from = this.cursor;
    const replaced = this.overwrite ? Math.min(bytes.length, this.line.length - from) : 0;
    if (from === this.line.length) {
      for (const byte of bytes) this.line.push(byte);
    } else {
      this.line = [...this.line.slice(0, from), ...bytes, ...this.line.slice(from + replaced)];
    }
    this.cursor = from + bytes.length;
    this.shown += this.redraw(from, this.cursor);
  }

  remove(index) {
    this.line.splice(index, 1);
    this.shown += this.redraw(index, index);
  }

  replace(line) {
    this.line = line;
    this.shown += this.redraw(0, line.length);
  }

  place(index) {
    this.cursor = index;
    this.shown += this.moveTo(this.places[index]);
  }

  browse(step) {
    const to = this.browsing + step;
    if (to < 0 || to > this.history.length) return;
    if (this.browsing === this.history.length) this.draft = this.line;
    this.browsing = to;
    this.replace([...(to === this.history.length ? this.draft : this.history[to])]);
  }

  /** A new line begins where the cursor stands. */
  startLine() {
    const width = this.columns();
    this.start = this.column;
    this.places = [this.start];
    this.at = { row: 0, x: Math.min(this.column, width) };
  }

  /**
   * The echo that draws the line again from its character `from` to its end, erases what an
   * older, longer line left after it, and leaves the cursor before character `cursor`.
   */
  redraw(from, cursor) {
    const width = this.columns();
    const oldEnd = this.places[this.places.length - 1];
    let echo = this.moveTo(this.places[from]);
    this.places.length = from + 1;
    const cells = [];
    let place = this.places[from];
    for (let index = from; index < this.line.length; index += 1) {
      const byte = this.line[index];
      const cell = this.cellOf(byte, place % width, width);
      cells.push(cell);
      place += cell.length;
      this.places.push(place);
    }
    const text = cells.join('');
    const end = this.places[this.line.length];
    if (text) {
      echo += text;
      this.at = end % width === 0 ? { row: end / width - 1, x: width } :
        { row: Math.floor(end / width), x: end % width };
    }
    if (oldEnd > end) echo += '\x1b[J';
    this.cursor = cursor;
    return echo + this.moveTo(this.places[cursor]);
  }

  /** What a byte of the line shows: itself, ^ and a letter for a control byte, blanks for TAB. */
  cellOf(byte, column, width) {
    if (byte === tab) return ' '.repeat(Math.min(tabStop - (column % tabStop), width - column));
    if (byte < 0x20) return `^${String.fromCharCode(byte + 0x40)}`;
    if (byte === 0x7f) return '^?';
    return cp866Characters[byte];
  }

  /**
   * The cursor moves from where it stands to the cell `place` (counted from the start of the
   * line's first row). A place at the start of a row that may not be on the screen yet is reached
   * by CR LF from the row above, which scrolls when it must.
   */
  moveTo(place) {
    const width = this.columns();
    const row = Math.floor(place / width);
    const x = place % width;
    const { row: fromRow, x: fromX } = this.at;
    // A row just filled: the next character goes to the start of the next row by itself.
    if ((fromRow === row && fromX === x) || (x === 0 && fromX === width && fromRow === row - 1)) {
      return '';
    }
    let echo = '';
    if (x === 0 && row > 0) {
      echo += vertical(fromRow, row - 1);
      echo += '\r\n';
    } else {
      echo += vertical(fromRow, row);
      echo += `\x1b[${x + 1}G`;
    }
    this.at = { row, x };
    return echo;
  }

  flush() {
    if (this.shown) this.echo(this.shown);
    this.shown = '';
  }

  /** The end of the replay's next line, after its line end; the replay goes on from there. */
  replayLineEnd() {
    const text = this.replayText;
    const from = this.replayAt;
    let next = text.length;
    // Ctrl+Z at a line start ends the input: nothing after it is taken.
    if (text[from] !== '\x1a') {
      // The next LF and CR, each looked for again only once passed.
      for (const mark of ['\n', '\r']) {
        if (!(this.replayMarks[mark] >= from)) {
          const found = text.indexOf(mark, from);
          this.replayMarks[mark] = found >= 0 ? found : Infinity;
        }
      }
      const end = Math.min(this.replayMarks['\n'], this.replayMarks['\r']);
      if (end !== Infinity) next = text.startsWith('\r\n', end) ? end + 2 : end + 1;
    }
    this.replayAt = next;
    return next;
  }

  /** The program's read: a promise of at most `size` bytes, up to one line; none at the end. */
  read(size) {
    return new Promise((resolve) => {
      this.pending = { size, resolve };
      this.serve();
      if (this.pending) {
        this.pending.waited = true;
        this.onWaiting(true);
      }
    });
  }

  serve() {
    if (!this.pending) return;
    if (this.next === this.handed.length && !this.ended && this.queue.length === 0 &&
      this.replayAt < this.replayText.length) {
      this.paste(this.replayText.slice(this.replayAt, this.replayLineEnd()));
      if (this.replayAt === this.replayText.length) this.replayText = '';
      if (!this.pending) return;  // handed and read already, as the line was handed
    }
    const { size, resolve } = this.pending;
    let part;
    if (this.next < this.handed.length) {
      const line = this.handed[this.next];
      // A whole line that fits is handed as it is: a view of it costs more than the rest of a
      // read, and a pasted matrix makes 65,000 of them.
      part = this.readFrom === 0 && line.length <= size ? line :
        line.subarray(this.readFrom, this.readFrom + size);
      this.readFrom += part.length;
      if (this.readFrom === line.length) {
        this.next += 1;
        this.readFrom = 0;
        if (this.next === this.handed.length) {
          this.handed = [];
          this.next = 0;
        }
      }
    } else if (this.ended) {
      part = new Uint8Array(0);
    } else {
      return;
    }
    const { waited } = this.pending;
    this.pending = null;
    if (waited) this.onWaiting(false);
    // Reads that are served at once run the program without a pause; every so often one waits
    // for the next task, so that the screen shows what the program has done so far and the page
    // answers its user while a long input is read.
    const now = Date.now();
    if (waited || now - this.sliceStart < 40) {
      if (waited) this.sliceStart = now;
      resolve(part);
    } else {
      this.sliceStart = now;
      setTimeout(() => {
        this.sliceStart = Date.now();
        resolve(part);
      });
    }
  }
}

/** Moves the cursor from one row of the line to another. */
function vertical(from, to) {
  if (to < from) return `\x1b[${from - to}A`;
  if (to > from) return `\x1b[${to - from}B`;
  return '';
}

/** Whether a character of the program's text, or a byte of it, ends a row: CR or LF. */
function isLineBreak(shown) {
  return shown === '\r' || shown === '\n' || shown === 0x0d || shown === 0x0a;
}

/**
 * The cursor's column after the terminal shows text (a string, or its bytes in CP 866) that holds
 * no escape sequence, as xterm.js moves it: a row filled leaves it at the width until the next
 * character wraps to the next row.
 */
function advance(column, shown, width) {
  let at = column;
  const isText = typeof shown === 'string';
  for (let index = 0; index < shown.length; index += 1) {
    const code = isText ? shown.charCodeAt(index) : shown[index];
    if (code === 0x0d) at = 0;
    else if (code === 0x0a) at = Math.min(at, width - 1);
    else if (code === 0x08) at = Math.max(0, Math.min(at, width - 1) - 1);
    else if (code >= 0x20 && !(code >= 0xdc00 && code < 0xe000)) at = at >= width ? 1 : at + 1;
  }
  return at;
}

if (typeof module === 'object') module.exports = { LineInput, splitKeys, cp866Encode };
