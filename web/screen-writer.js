// SPDX-License-Identifier: MIT
// A run's writes to the screen, the program's CP 866 bytes decoded and gathered with the echo.
import { cp866Characters } from './cp866.js';
import { roomFor } from './typed-arrays.js';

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
  constructor(terminalScreen, scheduler) {
    this.terminalScreen = terminalScreen;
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
    this.terminalScreen.resize(columns);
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
    this.terminalScreen.write(text);
  }

  stop() {
    this.stopped = true;
    this.texts = [];
    this.used = 0;
  }
}

