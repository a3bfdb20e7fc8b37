// SPDX-License-Identifier: MIT
// What a test compares of an xterm.js terminal, and a write that ends when the terminal has taken it.
'use strict';

/** Everything the terminal holds: its rows (and which continue the one before), its cursor. */
function held(terminal) {
  const buffer = terminal.buffer.active;
  const rows = [];
  for (let row = 0; row < buffer.length; row += 1) {
    const line = buffer.getLine(row);
    rows.push(`${line.isWrapped ? '+' : ' '}${line.translateToString(true)}`);
  }
  return { rows, cursor: [buffer.cursorX, buffer.cursorY], base: buffer.baseY,
    viewport: buffer.viewportY, columns: terminal.cols };
}

const written = (terminal, text) => new Promise((resolve) => terminal.write(text, resolve));

module.exports = { held, written };
