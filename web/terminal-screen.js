// SPDX-License-Identifier: MIT
// The terminal as the runs share it: long texts given to it in parts, how far behind it is, rows
// left out that would scroll out unseen, a reset dropping what it would erase, and nothing given
// while the page is hidden.
import { PlainText } from './escape-scanner.js';

// The longest text given to xterm.js in one write, and the most line feeds in it (see
// TerminalScreen.write): a new row costs xterm.js far more than a character in a row.
const writePart = 16384;
const writePartRows = 256;
// How far behind the program the screen may be when the program reads (see Run.start): more than
// a full scrollback of rows, so that the rows that would scroll out of it unseen are never drawn
// (see TerminalScreen.trim).
export const screenBehind = 64 * writePart;
// How far behind the program the screen may fall before its output counts as a flood, which ends
// once the screen has caught up (see TerminalScreen.onFlood).
const floodBehind = 4 * writePart;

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
    // The run of plain text at the queue's end, at the width once the terminal has taken it.
    this.text = new PlainText(terminal.cols);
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
    this.text.scan(text, this.written);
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
   * Drops the plain text queued before a row that has a full scrollback and two screens of rows
   * after it, and ends what is left before it with a CR. Once the terminal takes the rows after
   * that one, everything on it before them has scrolled out of the scrollback: rows the plain
   * text drew, or any the cursor had below it. Plain text changes no mode and moves the cursor
   * only down and along a row, so the screen, its scrollback and the cursor end as they would.
   * Not while the screen is scrolled back: what is drawn would move under the reader's eyes.
   */
  trim() {
    const run = this.text.plain;
    const { scrollback } = this.terminal.options;
    if (!run || !(scrollback >= 0)) return;
    const buffer = this.terminal.buffer?.active;
    if (buffer && buffer.viewportY !== buffer.baseY) return;
    const cut = this.text.cut(scrollback + 2 * this.terminal.rows + 2);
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
    this.text = new PlainText(this.text.columns);
    this.put({ reset: true });
    this.release();
  }

  resize(columns) {
    this.text.restart(columns);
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

