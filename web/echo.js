// SPDX-License-Identifier: MIT
// What the screen must show of the line being edited: the echo, as text with the cursor moves of
// a VT terminal (xterm.js), for a terminal of a given width. It knows where the line stands
// because every text that goes to the screen passes through it: the program's (output()), the
// line's own echo, and a new width (resize()). No DOM, no clock: Node drives it in the tests.
//
// The line stands after the prompt, the program's text since its last line break, on one logical
// line of the screen that wraps over as many rows as it needs. The echo keeps that logical line
// whole, so that the terminal rewraps it as one when its width changes: it never moves to the start
// of a row with CR LF, which would part it (a line feed marks the row it enters as a line of its
// own); a row's start is reached by printing again the character before it, which leaves the
// cursor waiting at the end of the row above, where the next character wraps.
import { roomFor } from './typed-arrays.js';

const tabStop = 8;

/** What a byte of the line shows: itself, ^ and a letter for a control byte, blanks for TAB. */
function cellOf(byte, column, width, characters) {
  if (byte === 0x09) return ' '.repeat(Math.min(tabStop - (column % tabStop), width - column));
  if (byte < 0x20) return `^${String.fromCharCode(byte + 0x40)}`;
  if (byte === 0x7f) return '^?';
  return characters[byte];
}

/** Whether a character of the program's text, or a byte of it, ends a row: CR or LF. */
function isLineBreak(shown) {
  return shown === '\r' || shown === '\n' || shown === 0x0d || shown === 0x0a;
}

/** Moves the cursor from one row of the logical line to another. */
function vertical(from, to) {
  if (to < from) return `\x1b[${from - to}A`;
  if (to > from) return `\x1b[${to - from}B`;
  return '';
}

// What output() gives when no line is being edited: no echo before the program's text or after it.
const noEcho = Object.freeze(['', '']);

export class Echo {
  /** characters: the character of each byte (CP 866); width: the terminal's, in columns. */
  constructor(characters, width = 80) {
    this.characters = characters;
    // The UTF-16 code of each byte's character.
    this.codes = Uint16Array.from({ length: 256 }, (_, byte) => characters.charCodeAt(byte));
    // The line's echo (see newLine()): both grow as needed and are kept, as a long line would
    // make an element per character, a line at a time.
    this.cells = new Uint16Array(256);
    this.places = new Int32Array(256);
    this.width = width;
    this.newLine();
  }

  /**
   * Where the cursor stands after the screen printed the logical line up to cell `place`: its
   * row (rowAfter) and column (xAfter). Two numbers, not an object: the program's every statement
   * moves the line after it.
   */
  rowAfter(place) {
    // The row of the cell before: a row just filled keeps the cursor. In whole numbers (| 0),
    // which the engine keeps as such.
    return place > 0 ? ((place - 1) / this.width) | 0 : 0;
  }

  xAfter(place) {
    return place > 0 ? ((place - 1) % this.width) + 1 : 0;
  }

  /** The cursor stands after cell `place`, the screen's printing has put it there. */
  standAfter(place) {
    this.row = this.rowAfter(place);
    this.x = this.xAfter(place);
  }

  /** The character shown in a cell of the logical line, before the line's end. */
  cell(place) {
    return place >= this.promptCells ?
      String.fromCharCode(this.cells[place - this.promptCells]) : this.promptLast;
  }

  /** The cell where byte `index` of the line starts (the line's end for its length). */
  place(index) {
    return this.places[index];
  }

  /** The text of cells [from, to) of the line's echo, counted from the prompt's end. */
  text(from, to) {
    // Short texts a character at a time; long ones in parts, as fromCharCode takes its arguments
    // on the stack.
    if (to - from <= 16) {
      let text = '';
      for (let at = from; at < to; at += 1) text += String.fromCharCode(this.cells[at]);
      return text;
    }
    const parts = [];
    for (let at = from; at < to; at += 8192) {
      parts.push(String.fromCharCode.apply(null, this.cells.subarray(at, Math.min(to, at + 8192))));
    }
    return parts.join('');
  }

  /**
   * The echo that moves the cursor from where it stands to cell `place` of the logical line, a
   * cell of the line or its end. A row's first cell is reached by printing the cell before it
   * again: the cursor then waits at the row's end, and the next character wraps without parting
   * the logical line (see above).
   */
  moveTo(place) {
    const row = this.rowAfter(place);
    const x = this.xAfter(place);
    if (row === this.row && x === this.x) return '';
    const from = this.row;
    this.row = row;
    this.x = x;
    if (x === this.width) return `${vertical(from, row)}\x1b[${x}G${this.cell(place - 1)}`;
    return `${vertical(from, row)}\x1b[${x + 1}G`;
  }

  /**
   * The echo that draws the line again from its byte `from` to its end, erases what a longer line
   * left after it, and leaves the cursor before byte `cursor`.
   */
  edited(line, from, cursor) {
    const { width, promptCells } = this;
    const oldEnd = promptCells + this.cellCount;
    let echo = this.moveTo(this.places[from]);
    const start = this.places[from];
    // Room for every place, and for the cells: at most 8 a byte (a TAB), mostly one.
    this.reservePlaces(line.length + 1);
    this.reserveCells(start - promptCells + (line.length - from));
    let place = start;
    for (let index = from; index < line.length; index += 1) {
      const byte = line[index];
      let cell = place - promptCells;
      if (byte >= 0x20 && byte !== 0x7f) {
        this.cells[cell] = this.codes[byte];
        place += 1;
      } else {
        const shown = cellOf(byte, place % width, width, this.characters);
        this.reserveCells(cell + shown.length + (line.length - index));
        for (let at = 0; at < shown.length; at += 1, cell += 1) {
          this.cells[cell] = shown.charCodeAt(at);
        }
        place += shown.length;
      }
      this.places[index + 1] = place;
    }
    this.cellCount = place - promptCells;
    if (place > start) {
      echo += this.text(start - promptCells, place - promptCells);
      this.standAfter(place);
    }
    if (oldEnd > place) echo += '\x1b[J';
    return echo + this.moveTo(this.places[cursor]);
  }

  reservePlaces(length) {
    this.places = roomFor(this.places, length);
  }

  reserveCells(length) {
    this.cells = roomFor(this.cells, length);
  }

  /** The line's echo is empty: its first byte starts at the prompt's end. */
  clearLine() {
    this.cellCount = 0;
    this.places[0] = this.promptCells;
  }

  /** The echo of Enter: the cursor to the line's end, and a new row; a new line begins. */
  handed(line) {
    const echo = `${this.moveTo(this.places[line.length])}\r\n`;
    this.newLine();
    return echo;
  }

  /** The echo of the input's end (^Z, ^D) at an empty line; a new line begins. */
  ended(shown) {
    this.newLine();
    return `${shown}\r\n`;
  }

  /** A new line begins: no prompt, no echo, the cursor at its start. */
  newLine() {
    // The prompt: the program's text since its last line break, in the pieces shown (strings, or
    // bytes in CP 866), the cells it takes, and its last character.
    this.prompt = [];
    this.promptCells = 0;
    this.promptLast = '';
    // The line's echo: the UTF-16 code of the character in each cell, from the prompt's end, in
    // the first cellCount of cells; where each byte of the line starts, counted in cells from the
    // prompt's start (the logical line's first cell).
    this.clearLine();
    // The cursor: its row, counted from the prompt's first row, and its column, which is the
    // width when a row was just filled and the next character goes to the next row.
    this.row = 0;
    this.x = 0;
  }

  /**
   * The program's text `shown` (a string, or its bytes in CP 866 with one character a byte, the
   * caller shows it) with the line being edited on screen: the echo before it, which erases the
   * line, and the one after it, which draws the line again after the text. The line is always
   * the last thing on the screen, as at a console, and shown once.
   */
  output(shown, line, cursor) {
    const before = line.length > 0 ? `${this.moveTo(this.promptCells)}\x1b[J` : '';
    let lineBreak = shown.length - 1;
    while (lineBreak >= 0 && !isLineBreak(shown[lineBreak])) lineBreak -= 1;
    if (lineBreak >= 0) {
      this.prompt.length = 0;
      this.promptCells = 0;
      this.promptLast = '';
    }
    if (lineBreak < shown.length - 1) {
      // The caller's bytes are kept as they are, not copied: a program's are not changed after.
      const tail = lineBreak < 0 ? shown : shown.slice(lineBreak + 1);
      this.prompt.push(tail);
      this.promptCells += tail.length;
      const last = tail[tail.length - 1];
      this.promptLast = typeof last === 'string' ? last : this.characters[last];
    }
    this.clearLine();
    this.standAfter(this.promptCells);
    return line.length > 0 ? [before, this.edited(line, 0, cursor)] : noEcho;
  }

  /**
   * The line is no longer edited (its run has ended): what the screen shows of it becomes part of
   * the prompt, to be drawn as it is at a new width.
   */
  freeze() {
    if (this.cellCount === 0) return;
    this.prompt.push(this.text(0, this.cellCount));
    this.promptLast = this.cell(this.promptCells + this.cellCount - 1);
    this.promptCells += this.cellCount;
    this.clearLine();
  }

  /**
   * A new width: the echo before the terminal takes it, which erases the prompt and the line
   * (the cursor at the prompt's first cell), and the one after, which draws both again at the new
   * width, the cursor where it was in the line. The rows above, the program's and the lines
   * handed, the terminal rewraps itself.
   */
  resize(width, line, cursor) {
    const before = `${vertical(this.row, 0)}\r\x1b[J`;
    this.width = width;
    const prompt = this.prompt.map((piece) => (typeof piece === 'string' ? piece :
      Array.from(piece, (byte) => this.characters[byte]).join(''))).join('');
    this.prompt = prompt ? [prompt] : [];
    this.clearLine();
    this.standAfter(this.promptCells);
    return [before, prompt + (line.length > 0 ? this.edited(line, 0, cursor) : '')];
  }
}
