// SPDX-License-Identifier: MIT
// Typed arrays that grow: the line being edited, its echo, the run's history, the input handed and
// the program's characters for the screen are each kept in one array, which is replaced by one at
// least twice as long when it is full, so that a pasted matrix of 65,000 lines makes a few dozen
// arrays, not one a line.

/**
 * `array` when it holds `length` elements; else a new array of its kind, at least twice as long,
 * with its first `kept` elements (all of them unless said) copied. Views of the old array keep
 * what it held.
 */
export function roomFor(array, length, kept = array.length) {
  if (length <= array.length) return array;
  const grown = new array.constructor(Math.max(length, 2 * array.length));
  grown.set(kept === array.length ? array : array.subarray(0, kept));
  return grown;
}
