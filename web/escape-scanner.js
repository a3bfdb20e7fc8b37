// SPDX-License-Identifier: MIT
// What the text written to the terminal does to its cursor, as far as the screen needs to know to
// leave rows out (see TerminalScreen.trim): where an escape sequence stands, and the run of plain
// text at the end of all written so far, the rows it moved down by and where each of them began.
import { cp866Characters } from './cp866.js';

// Where an escape sequence stands, for what follows it: the characters of a sequence are no text.
const ground = 0;
const afterEscape = 1;
const inControlSequence = 2;
const inString = 3;  // a string of OSC, DCS, SOS, PM or APC, up to its terminator

/** Where a sequence stands after a character, from where it stood before it. */
function escapeAfter(state, code) {
  if (code === 0x18 || code === 0x1a) return ground;  // CAN and SUB cancel a sequence
  if (code === 0x1b) return afterEscape;
  switch (state) {
    case afterEscape:
      if (code === 0x5b) return inControlSequence;
      if ([0x5d, 0x50, 0x58, 0x5e, 0x5f].includes(code)) return inString;
      return code >= 0x20 && code < 0x30 ? afterEscape : ground;
    case inControlSequence:
      return code >= 0x40 && code < 0x7f ? ground : inControlSequence;
    case inString:
      return code === 0x07 || code === 0x9c ? ground : inString;
    default:
      if (code === 0x9b) return inControlSequence;
      return [0x90, 0x98, 0x9d, 0x9e, 0x9f].includes(code) ? inString : ground;
  }
}

// The characters that the terminal prints in a cell each, moving the cursor on as printing does:
// ASCII's printable ones and CP 866's upper half. Any other but CR and LF may move the cursor
// anywhere or change a mode.
const printsInACell = new Uint8Array(0x10000);
for (let code = 0x20; code < 0x7f; code += 1) printsInACell[code] = 1;
for (let byte = 0x80; byte < 0x100; byte += 1) printsInACell[cp866Characters.charCodeAt(byte)] = 1;

/** The run of plain text at the end of the text written, at a width of `columns`. */
export class PlainText {
  constructor(columns) {
    this.columns = columns;
    this.plain = null;  // the run (see scan())
    this.escape = ground;  // where the text written so far leaves an escape sequence
  }

  /** Anew at a width: after a reset or a new width nothing before counts. */
  restart(columns = this.columns) {
    this.columns = columns;
    this.plain = null;
  }

  /**
   * Follows the cursor through the next text, which starts at `written` characters of all written
   * so far. `plain` holds the run of text at the end of all written so far that only prints in
   * cells and ends lines with CR and LF: where it starts (`from`); the rows it has moved down by
   * (`rows`, at least: a row's wrap counts once the column is known); the cursor's column since
   * its first CR (`column`, -1 before it); and, in `cuts`, the places where a row begins at its
   * first cell (after a CR, or where a full row wraps) with the rows moved down by before each, as
   * pairs, the first at `head`.
   */
  scan(text, written) {
    const columns = this.columns;
    let run = this.plain;
    let { escape } = this;
    for (let index = 0; index < text.length; index += 1) {
      const code = text.charCodeAt(index);
      if (escape !== ground) {
        escape = escapeAfter(escape, code);
        continue;
      }
      const plain = code === 0x0d || code === 0x0a || printsInACell[code] === 1;
      if (!plain) {
        run = null;
        escape = escapeAfter(ground, code);
        continue;
      }
      if (!run) run = { from: written + index, rows: 0, column: -1, cuts: [], head: 0 };
      if (code === 0x0d) {
        run.column = 0;
        run.cuts.push(written + index + 1, run.rows);
      } else if (code === 0x0a) {
        run.rows += 1;
        // A line feed at a full row's end leaves the cursor in its last cell.
        if (run.column === columns) run.column = columns - 1;
      } else if (run.column >= 0) {
        if (run.column === columns) {
          run.rows += 1;
          run.column = 0;
          run.cuts.push(written + index, run.rows);
        }
        run.column += 1;
      }
    }
    this.plain = run;
    this.escape = escape;
  }

  /**
   * The place, in all written so far, of the last row's start that has at least `enough` rows of
   * the run after it, each such start passed over once; -1 when none has.
   */
  cut(enough) {
    const run = this.plain;
    if (!run) return -1;
    let cut = -1;
    while (run.head < run.cuts.length && run.rows - run.cuts[run.head + 1] >= enough) {
      cut = run.cuts[run.head];
      run.head += 2;
    }
    if (run.head > 65536) {
      run.cuts = run.cuts.slice(run.head);
      run.head = 0;
    }
    return cut;
  }
}
