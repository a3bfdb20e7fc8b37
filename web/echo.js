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
/* exported Echo */
'use strict';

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

class Echo {
  /** characters: the character of each byte (CP 866); width: the terminal's, in columns. */
  constructor(characters, width = 80) {
    this.characters = characters;
    this.width = width;
    this.newLine();
  }

  /** Where the cursor stands after the screen printed the logical line up to cell `place`. */
  after(place) {
    const { width } = this;
    return place > 0 && place % width === 0 ? { row: place / width - 1, x: width } :
      { row: Math.floor(place / width), x: place % width };
  }

  /** The character shown in a cell of the logical line, before the line's end. */
  cell(place) {
    return place >= this.promptCells ? this.cells[place - this.promptCells] : this.promptLast;
  }

  /**
   * The echo that moves the cursor from where it stands to cell `place` of the logical line, a
   * cell of the line or its end. A row's first cell is reached by printing the cell before it
   * again: the cursor then waits at the row's end, and the next character wraps without parting
   * the logical line (see above).
   */
  moveTo(place) {
    const to = this.after(place);
    const { row, x } = this.at;
    if (row === to.row && x === to.x) return '';
    this.at = to;
    if (to.x === this.width) {
      return `${vertical(row, to.row)}\x1b[${to.x}G${this.cell(place - 1)}`;
    }
    return `${vertical(row, to.row)}\x1b[${to.x + 1}G`;
  }

  /**
   * The echo that draws the line again from its byte `from` to its end, erases what a longer line
   * left after it, and leaves the cursor before byte `cursor`.
   */
  edited(line, from, cursor) {
    const { width, places } = this;
    const oldEnd = this.promptCells + this.cells.length;
    let echo = this.moveTo(places[from]);
    places.length = from + 1;
    this.cells.length = places[from] - this.promptCells;
    let place = places[from];
    let text = '';
    for (let index = from; index < line.length; index += 1) {
      const shown = cellOf(line[index], place % width, width, this.characters);
      text += shown;
      for (const character of shown) this.cells.push(character);
      place += shown.length;
      places.push(place);
    }
    if (text) {
      echo += text;
      this.at = this.after(place);
    }
    if (oldEnd > place) echo += '\x1b[J';
    return echo + this.moveTo(places[cursor]);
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
    // The line's echo: a character per cell, from the prompt's end; where each byte of the line
    // starts, counted in cells from the prompt's start (the logical line's first cell).
    this.cells = [];
    this.places = [0];
    // The cursor: its row, counted from the prompt's first row, and its column, which is the
    // width when a row was just filled and the next character goes to the next row.
    this.at = { row: 0, x: 0 };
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
      this.prompt = [];
      this.promptCells = 0;
      this.promptLast = '';
    }
    const tail = shown.slice(lineBreak + 1);
    if (tail.length > 0) {
      this.prompt.push(tail);
      this.promptCells += tail.length;
      const last = tail[tail.length - 1];
      this.promptLast = typeof last === 'string' ? last : this.characters[last];
    }
    this.cells = [];
    this.places = [this.promptCells];
    this.at = this.after(this.promptCells);
    return [before, line.length > 0 ? this.edited(line, 0, cursor) : ''];
  }

  /**
   * The line is no longer edited (its run has ended): what the screen shows of it becomes part of
   * the prompt, to be drawn as it is at a new width.
   */
  freeze() {
    if (this.cells.length === 0) return;
    this.prompt.push(this.cells.join(''));
    this.promptCells += this.cells.length;
    this.promptLast = this.cells[this.cells.length - 1];
    this.cells = [];
    this.places = [this.promptCells];
  }

  /**
   * A new width: the echo before the terminal takes it, which erases the prompt and the line
   * (the cursor at the prompt's first cell), and the one after, which draws both again at the new
   * width, the cursor where it was in the line. The rows above, the program's and the lines
   * handed, the terminal rewraps itself.
   */
  resize(width, line, cursor) {
    const before = `${vertical(this.at.row, 0)}\r\x1b[J`;
    this.width = width;
    const prompt = this.prompt.map((piece) => (typeof piece === 'string' ? piece :
      Array.from(piece, (byte) => this.characters[byte]).join(''))).join('');
    this.prompt = prompt ? [prompt] : [];
    this.cells = [];
    this.places = [this.promptCells];
    this.at = this.after(this.promptCells);
    return [before, prompt + (line.length > 0 ? this.edited(line, 0, cursor) : '')];
  }
}

if (typeof module === 'object') module.exports = { Echo, cellOf };
