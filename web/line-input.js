// SPDX-License-Identifier: MIT
// The console's line input, between the terminal's keys and the program's reads. Typed keys are
// echoed and kept in the line being edited; Backspace takes the last one back; Enter hands the
// line, with CR LF after it as a console hands it, to the program, encoded to CP 866. Lines
// handed and not yet read wait in order, so that a paste of several lines gives several answers.
// Ctrl+Z or Ctrl+D at the start of a line ends the input: every later read gets nothing.
/* exported LineInput */
'use strict';

// CP 866 both ways, from the browser's own decoder: each of the 256 bytes and its character.
const cp866Characters =
  new TextDecoder('ibm866').decode(Uint8Array.from({ length: 256 }, (_, byte) => byte));
const cp866Bytes = new Map([...cp866Characters].map((character, byte) => [character, byte]));
const questionMark = 0x3f;

class LineInput {
  /** echo(text): shows text on the screen, as the console's echo. */
  constructor(echo) {
    this.echo = echo;
    this.line = [];  // the bytes of the line being edited
    this.handed = [];  // the lines handed, each with its CR LF
    this.next = 0;  // the first of them not read to its end
    this.readFrom = 0;  // how much of that one has been read
    this.ended = false;  // Ctrl+Z or Ctrl+D: no more input
    this.waiting = null;  // a read that waits for a line: its size and its promise's resolve
    this.typed = '';  // the lines handed so far, for a link that types them again
    this.shown = '';  // the echo of the keys being taken, shown once they all are
  }

  /** Keys from the terminal: one key, or a pasted text, each line end a CR. */
  keys(data) {
    // An escape sequence is a key the console's line input has no use for (arrows, F1, ...).
    if (data.startsWith('\x1b')) return;
    for (const character of data) this.key(character);
    if (this.shown) this.echo(this.shown);
    this.shown = '';
    this.serve();
  }

  /** A text pasted or given in a link; its lines may end in LF, CR LF or CR. */
  paste(text) {
    this.keys(text.replace(/\r?\n/g, '\r'));
  }

  key(character) {
    if (this.ended) return;
    if (character === '\r') {
      this.shown += '\r\n';
      this.handed.push(Uint8Array.from([...this.line, 0x0d, 0x0a]));
      this.typed += `${cp866Decode(this.line)}\n`;
      this.line = [];
    } else if (character === '\x7f' || character === '\b') {
      if (this.line.length > 0) {
        this.line.pop();
        this.shown += '\b \b';
      }
    } else if (character === '\x1a' || character === '\x04') {
      if (this.line.length === 0) {
        this.shown += `${character === '\x1a' ? '^Z' : '^D'}\r\n`;
        this.typed += '\x1a';
        this.ended = true;
      }
    } else if (character >= ' ') {
      const byte = cp866Bytes.get(character) ?? questionMark;
      this.line.push(byte);
      this.shown += cp866Characters[byte];
    }
  }

  /** The program's read: a promise of at most `size` bytes, up to one line; none at the end. */
  read(size) {
    return new Promise((resolve) => {
      this.waiting = { size, resolve };
      this.serve();
    });
  }

  serve() {
    if (!this.waiting) return;
    const { size, resolve } = this.waiting;
    if (this.next < this.handed.length) {
      const line = this.handed[this.next];
      const part = line.subarray(this.readFrom, this.readFrom + size);
      this.readFrom += part.length;
      if (this.readFrom === line.length) {
        this.next += 1;
        this.readFrom = 0;
        if (this.next === this.handed.length) {
          this.handed = [];
          this.next = 0;
        }
      }
      this.waiting = null;
      resolve(part);
    } else if (this.ended) {
      this.waiting = null;
      resolve(new Uint8Array(0));
    }
  }
}

function cp866Decode(bytes) {
  return bytes.map((byte) => cp866Characters[byte]).join('');
}

if (typeof module === 'object') module.exports = { LineInput };
