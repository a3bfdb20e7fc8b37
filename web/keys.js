// SPDX-License-Identifier: MIT
// Which keys pressed in the terminal are the page's and the browser's rather than the terminal's:
// copy, paste and Tab. No DOM: a key goes in as its event's fields, an action comes out, so that
// Node drives it by table.
//
// A shortcut is known by its letter as the layout gives it when that is a Latin letter (Ctrl+C is
// where C is on a Dvorak layout too), and by the key's place (event.code) when it is not: on the
// Russian ЙЦУКЕН layout Ctrl+C is the key of С (key 'с', code 'KeyC'), as every browser's own
// shortcuts and every text field take it.

/**
 * The engine of a browser's user agent string: 'chromium', 'firefox' or 'webkit' (what is left
 * of the engines that draw with WebKit: Safari, GNOME Web, MiniBrowser).
 */
export function engineOf(userAgent) {
  if (/\bFirefox\//.test(userAgent)) return 'firefox';
  if (/(Chrome|Chromium)\//.test(userAgent)) return 'chromium';
  return 'webkit';
}

/** The Latin letter of a key with Ctrl, lower case, or '' (a key with none: a digit, Insert). */
export function shortcutLetter({ key, code }) {
  if (/^[a-z]$/i.test(key)) return key.toLowerCase();
  const place = /^Key([A-Z])$/.exec(code ?? '');
  return place ? place[1].toLowerCase() : '';
}

// Ctrl+Insert, the other copy: Chromium and Firefox copy on it as on Ctrl+C; WebKitGTK has it among
// its key bindings, but copies nothing on it when WebDriver presses it, and so the page copies
// there itself.
const pageCopiesOnControlInsert = { chromium: false, firefox: false, webkit: true };

/**
 * What a key event in the terminal does (keydown, keypress and keyup alike; only a keydown does
 * anything, the others go where it went):
 *   terminal      it is the terminal's key (xterm.js makes the program's input of it);
 *   leave         Tab: the browser moves the focus on, out of the terminal;
 *   browser-copy  the browser copies the selection, as it does on the key in a text field;
 *   browser-paste the browser pastes, and its paste event brings the text to the line input;
 *   copy          the page copies the selection, and the browser's own use of the key (Chromium's
 *                 and Firefox's developer tools on Ctrl+Shift+C) is prevented where it lets a page;
 *   nothing       the key does nothing: a copy with nothing selected.
 * selection: whether the terminal has text selected; engine: engineOf's.
 */
export function keyAction(event, { selection, engine }) {
  if (event.key === 'Tab') return 'leave';
  if (event.altKey || event.metaKey || !(event.ctrlKey || event.shiftKey)) return 'terminal';
  const { ctrlKey: control, shiftKey: shift } = event;
  const letter = shortcutLetter(event);
  const copied = (action) => (selection ? action : 'nothing');
  if (control && !shift && letter === 'c') return copied('browser-copy');
  if (control && letter === 'v') return 'browser-paste';
  if (control && shift && letter === 'c') return copied('copy');
  if (event.code === 'Insert' && control && !shift) {
    return copied(pageCopiesOnControlInsert[engine] ? 'copy' : 'browser-copy');
  }
  if (event.code === 'Insert' && shift && !control) return 'browser-paste';
  return 'terminal';
}
