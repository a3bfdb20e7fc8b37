// SPDX-License-Identifier: MIT
// The line being edited, as a console edits it: the line's bytes, the cursor, insert or overwrite,
// and this run's earlier lines for Up and Down. Keys go in, edits come out; what the screen shows
// of an edit is the echo's (echo.js), and where a line goes once handed, the input queue's
// (input-queue.js). No DOM, no clock: Node drives it in the tests.
import { roomFor } from './typed-arrays.js';

// The keys that xterm.js sends as escape sequences and the line input uses, by their final
// character: CSI A .. CSI H and SS3 A .. SS3 H (the cursor keys in either cursor mode), and the
// CSI n ~ keys of the editing block. With Ctrl (CSI 1;5D), Left and Right move by word.
const cursorKeys = { A: 'up', B: 'down', C: 'right', D: 'left', H: 'home', F: 'end' };
const wordKeys = { C: 'word-right', D: 'word-left' };
const tildeKeys = { 1: 'home', 2: 'insert', 3: 'delete', 4: 'end', 7: 'home', 8: 'end' };
const controlKeys = {
  '\r': 'enter', '\x7f': 'backspace', '\b': 'backspace', '\x1a': 'ctrl-z', '\x04': 'ctrl-d',
  '\x03': 'ctrl-c', '\x16': 'ctrl-v',
};
const endOfInput = 0x1a;
const space = 0x20;
const tab = 0x09;

/**
 * The keys of one piece of terminal input: each an editing key's name or a character typed.
 * An escape sequence the line input does not know is one key that does nothing ('other'). An ESC
 * with a character after it in the same piece is that key with Alt (xterm.js sends Alt+5 as ESC 5),
 * which does nothing at a console; an ESC alone is the Escape key.
 */
export function splitKeys(data) {
  const keys = [];
  for (let at = 0; at < data.length;) {
    // eslint-disable-next-line no-control-regex -- the escape sequences of keys
    const found = /^\x1b(?:\[([0-9;]*)([\x40-\x7e])|O([\x40-\x7e]))/.exec(data.slice(at, at + 16));
    if (found) {
      const [sequence, parameters, final, ss3] = found;
      const [first, modifier] = (parameters ?? '').split(';');
      // The modifier is 1 + the sum of Shift 1, Alt 2, Ctrl 4, Meta 8.
      const control = ((Number(modifier || 1) - 1) & 4) !== 0;
      const name = final === '~' ? tildeKeys[first] :
        (control && wordKeys[final]) || cursorKeys[final ?? ss3];
      keys.push(name ?? 'other');
      at += sequence.length;
    } else if (data[at] === '\x1b') {
      const alt = at + 1 < data.length;
      keys.push(alt ? 'other' : 'escape');
      at += alt ? 1 + String.fromCodePoint(data.codePointAt(at + 1)).length : 1;
    } else {
      const character = String.fromCodePoint(data.codePointAt(at));
      keys.push(controlKeys[character] ?? { character });
      at += character.length;
    }
  }
  return keys;
}

// A line of no bytes, one for all: the new line before anything is typed, and the line shown
// while none is edited.
export const emptyLine = new Uint8Array(0);

const isBlank = (byte) => byte === space || byte === tab;

/**
 * The line being edited. Every change gives an edit, for the echo and the input queue:
 *   null              nothing changed;
 *   { moved: true }   the cursor moved;
 *   { from }          the line changed from its byte `from` on, the cursor moved;
 *   { handed: line }  Enter: the line (its bytes, no line end) is handed, a new one begins;
 *   { ended: '^Z' }   Ctrl+Z or Ctrl+D at a line's start: the input ends, shown as given;
 *   { mode: true }    Insert switched between inserting and overwriting.
 */
export class LineEditor {
  constructor() {
    // The bytes of the line being edited: the first `length` of `bytes`, which grows as needed,
    // so that a long pasted line is not an array of numbers nor copied whole at every part.
    this.bytes = new Uint8Array(256);
    this.length = 0;
    this.cursor = 0;  // where in it the next character goes
    this.overwrite = false;  // Insert: typed characters replace those under the cursor
    // The lines handed, for Up and Down: their bytes one after another in historyBytes, the
    // first historyStarts[historyStarts.length - 1] of it, line i from historyStarts[i] on. Not
    // an array per line: a pasted matrix hands 65,000 lines, each kept as long as the run.
    this.historyBytes = new Uint8Array(1024);
    this.historyStarts = [0];
    this.browsing = 0;  // the line of history that Up and Down show; its count for the new one
    this.draft = emptyLine;  // the new line, kept while Up and Down show older ones
  }

  /** The line being edited: a view of its bytes, valid until the next change. */
  get line() {
    return this.bytes.subarray(0, this.length);
  }

  /** A key of splitKeys(): an editing key's name, or { character }, encoded by `encode`. */
  key(key, encode) {
    const end = this.length;
    switch (key.character === undefined ? key : 'character') {
      case 'enter': return this.enter();
      case 'backspace': return this.cursor > 0 ? this.remove(this.cursor - 1) : null;
      case 'delete': return this.cursor < end ? this.remove(this.cursor) : null;
      case 'left': return this.place(Math.max(0, this.cursor - 1));
      case 'right': return this.place(Math.min(end, this.cursor + 1));
      case 'word-left': return this.place(this.wordLeft());
      case 'word-right': return this.place(this.wordRight());
      case 'home': return this.place(0);
      case 'end': return this.place(end);
      case 'escape': return this.replace([]);
      case 'insert':
        this.overwrite = !this.overwrite;
        return { mode: true };
      case 'up': return this.browse(-1);
      case 'down': return this.browse(1);
      case 'ctrl-z': return end === 0 ? { ended: '^Z' } : this.insert([endOfInput]);
      case 'ctrl-d': return end === 0 ? { ended: '^D' } : this.insert([0x04]);
      case 'character': return this.insert(encode(key.character));
      // Ctrl+C and Ctrl+V are the page's (copy and paste); here they do nothing, as the rest.
      default: return null;
    }
  }

  /** Room for `length` bytes in this.bytes, its first `kept` kept. */
  reserve(length, kept) {
    this.bytes = roomFor(this.bytes, length, kept);
  }

  /**
   * Bytes typed at the cursor: inserted, or over those under it in overwrite mode. The first
   * `count` of `bytes` only, when given.
   */
  insert(bytes, count = bytes.length) {
    if (count === 0) return null;
    const from = this.cursor;
    const replaced = this.overwrite ? Math.min(count, this.length - from) : 0;
    const length = this.length - replaced + count;
    this.reserve(length, this.length);
    // The bytes after those replaced move to after those typed.
    if (from + replaced < this.length) {
      this.bytes.copyWithin(from + count, from + replaced, this.length);
    }
    // A byte at a time: most are one key's, or a short pasted line's, for which set() costs more.
    for (let at = 0; at < count; at += 1) this.bytes[from + at] = bytes[at];
    this.length = length;
    this.cursor = from + count;
    return { from };
  }

  /** The number of lines handed. */
  get historyLength() {
    return this.historyStarts.length - 1;
  }

  /** Line `index` of the history: a view that stays as it is, as the history only grows. */
  historyLine(index) {
    return this.historyBytes.subarray(this.historyStarts[index], this.historyStarts[index + 1]);
  }

  enter() {
    const start = this.historyStarts[this.historyStarts.length - 1];
    const end = start + this.length;
    // A new array when it grows: the views handed before keep the old one.
    this.historyBytes = roomFor(this.historyBytes, end, start);
    // A loop copies the few bytes of most lines faster than set().
    for (let at = 0; at < this.length; at += 1) this.historyBytes[start + at] = this.bytes[at];
    this.historyStarts.push(end);
    const handed = this.historyLine(this.historyLength - 1);
    this.browsing = this.historyLength;
    this.draft = emptyLine;
    this.length = 0;
    this.cursor = 0;
    return { handed };
  }

  remove(index) {
    this.bytes.copyWithin(index, index + 1, this.length);
    this.length -= 1;
    this.cursor = index;
    return { from: index };
  }

  /** The line becomes a copy of `line`, the cursor at its end. */
  replace(line) {
    this.reserve(line.length, 0);
    this.bytes.set(line);
    this.length = line.length;
    this.cursor = line.length;
    return { from: 0 };
  }

  place(index) {
    if (index === this.cursor) return null;
    this.cursor = index;
    return { moved: true };
  }

  /** Ctrl+Left: the start of the word before the cursor (words are parted by blanks and TABs). */
  wordLeft() {
    let at = this.cursor;
    while (at > 0 && isBlank(this.bytes[at - 1])) at -= 1;
    while (at > 0 && !isBlank(this.bytes[at - 1])) at -= 1;
    return at;
  }

  /** Ctrl+Right: the start of the next word, or the line's end. */
  wordRight() {
    let at = this.cursor;
    while (at < this.length && !isBlank(this.bytes[at])) at += 1;
    while (at < this.length && isBlank(this.bytes[at])) at += 1;
    return at;
  }

  browse(step) {
    const to = this.browsing + step;
    const newest = this.historyLength;
    if (to < 0 || to > newest) return null;
    if (this.browsing === newest) this.draft = this.bytes.slice(0, this.length);
    this.browsing = to;
    return this.replace(to === newest ? this.draft : this.historyLine(to));
  }
}
