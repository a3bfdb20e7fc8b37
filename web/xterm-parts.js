// SPDX-License-Identifier: MIT
// The elements of xterm.js's terminal that the page reaches into, by the class names that
// xterm.js (5.5, as package-lock.json pins it) gives them. They are none of its interface: a new
// version of xterm.js may name them otherwise, and this is the one place that names them.

/** The element that holds the rows on the screen, where xterm.js writes its own <style>s. */
export function screenElement(terminal) {
  return terminal.element.querySelector('.xterm-screen');
}

/** The scrolling element around the rows, whose scroll bar takes part of the terminal's width. */
export function viewportElement(terminal) {
  return terminal.element.querySelector('.xterm-viewport');
}

/** Screen reader mode's view of the rows, for assistive technology; null while the mode is off. */
export function accessibilityView(terminal) {
  return terminal.element.querySelector('.xterm-accessibility');
}

/** Screen reader mode's live region, which tells new output; null while the mode is off. */
export function liveRegion(terminal) {
  return terminal.element.querySelector('.live-region');
}
