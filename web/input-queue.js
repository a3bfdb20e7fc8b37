// SPDX-License-Identifier: MIT
// The program's standard input at a console: the lines handed (each with CR LF, as the Windows
// console hands them) and not yet read, in order; the input's end (Ctrl+Z or Ctrl+D at a line's
// start), after which every read gets nothing. It also gives the input of the run so far, as the
// page's link types it again. No DOM, no clock: Node drives it in the tests.
import { roomFor } from './typed-arrays.js';

const lineEnd = [0x0d, 0x0a];

export class InputQueue {
  constructor() {
    // The lines handed, for the link: their bytes, each with LF, in the first handedBytes of
    // `handed`, one array for all, as a pasted matrix hands 65,000 lines.
    this.handed = new Uint8Array(1024);
    this.handedBytes = 0;
    // The text of the first handedDecoded of those bytes: the link is made again as the input
    // grows, once a task, and a long paste would decode its earlier lines every time.
    this.handedText = '';
    this.handedDecoded = 0;
    // The lines handed and not yet read to their end, each with its CR LF, one after another in
    // `waiting`, from byte readFrom (the next to read) to byte waitingBytes; ends[i] is where
    // line i ends, next the first not read to its end. A read gets a view of them: the program
    // copies it at once, and a long paste leaves no array per line to outlive it. Bytes read are
    // never written over, as a read may be answered a task later: room is made in a new array.
    this.waiting = new Uint8Array(4096);
    this.waitingBytes = 0;
    this.readFrom = 0;
    this.ends = [];
    this.next = 0;
    this.ended = false;  // no more input
  }

  /** A line handed (its bytes, no line end): it waits to be read after those before it. */
  hand(line) {
    let start = this.waitingBytes;
    if (start + line.length + lineEnd.length > this.waiting.length) {
      // The bytes not read yet go first in the new array; the ends move with them.
      const unread = start - this.readFrom;
      const waiting = new Uint8Array(Math.max(4096, 2 * (unread + line.length + lineEnd.length)));
      waiting.set(this.waiting.subarray(this.readFrom, start));
      this.ends = this.ends.slice(this.next).map((end) => end - this.readFrom);
      this.next = 0;
      this.waiting = waiting;
      this.readFrom = 0;
      start = unread;
    }
    // A loop copies the few bytes of most lines faster than set().
    for (let at = 0; at < line.length; at += 1) this.waiting[start + at] = line[at];
    this.waiting[start + line.length] = lineEnd[0];
    this.waiting[start + line.length + 1] = lineEnd[1];
    this.waitingBytes = start + line.length + lineEnd.length;
    this.ends.push(this.waitingBytes);
    const end = this.handedBytes + line.length + 1;
    this.handed = roomFor(this.handed, end, this.handedBytes);
    for (let at = 0; at < line.length; at += 1) this.handed[this.handedBytes + at] = line[at];
    this.handed[end - 1] = 0x0a;
    this.handedBytes = end;
  }

  /** The input ends: once the lines handed are read, every read gets nothing. */
  end() {
    this.ended = true;
  }

  /** Whether a read now would wait: no line is left to read and the input has not ended. */
  empty() {
    return this.next === this.ends.length && !this.ended;
  }

  /** A read of at most `size` bytes, up to one line: its bytes, none at the end, null to wait. */
  take(size) {
    if (this.next < this.ends.length) {
      const end = this.ends[this.next];
      const part = this.waiting.subarray(this.readFrom, Math.min(end, this.readFrom + size));
      this.readFrom += part.length;
      if (this.readFrom === end) {
        this.next += 1;
        if (this.next === this.ends.length) {
          this.ends = [];
          this.next = 0;
        }
      }
      return part;
    }
    return this.ended ? new Uint8Array(0) : null;
  }

  /**
   * The input given so far as the link to the run gives it again: each line handed with LF, the
   * input's end as Ctrl+Z, and the line on screen that is not handed yet (`unfinished`, a text).
   * decode(bytes): their text, a character a byte.
   */
  typed(decode, unfinished = '') {
    // A character a byte (CP 866), so the LF after each line decodes as itself.
    if (this.handedDecoded < this.handedBytes) {
      this.handedText += decode(this.handed.subarray(this.handedDecoded, this.handedBytes));
      this.handedDecoded = this.handedBytes;
    }
    return this.handedText + (this.ended ? '\x1a' : '') + unfinished;
  }

  /** The length of typed(), for a size limit, without making it. */
  typedLength(unfinishedLength = 0) {
    return this.handedBytes + (this.ended ? 1 : 0) + unfinishedLength;
  }
}
