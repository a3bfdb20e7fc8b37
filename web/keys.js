// SPDX-License-Identifier: MIT
// Which keys pressed in the terminal are the page's and the browser's rather than the terminal's:
// copy, paste and Tab; and where a paste's text is read. No DOM: a key goes in as its event's
// fields, an action comes out, so that Node drives it by table.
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
 * selection: whether the terminal has text selected.
 *
 * Ctrl+C and Ctrl+Insert are every engine's own copy, Ctrl+V, Shift+Insert and Ctrl+Shift+V its
 * paste (Ctrl+Shift+V pastes plain text in Chromium and Firefox, which is all a terminal takes);
 * Ctrl+Shift+C is no engine's copy, and Chromium and Firefox open their developer tools on it
 * unless the page prevents it, as they let a page do.
 */
export function keyAction(event, { selection }) {
  if (event.key === 'Tab') return 'leave';
  if (event.altKey || event.metaKey || !(event.ctrlKey || event.shiftKey)) return 'terminal';
  const { ctrlKey: control, shiftKey: shift } = event;
  const letter = shortcutLetter(event);
  const copied = (action) => (selection ? action : 'nothing');
  if (control && !shift && letter === 'c') return copied('browser-copy');
  if (control && letter === 'v') return 'browser-paste';
  if (control && shift && letter === 'c') return copied('copy');
  if (event.code === 'Insert' && control && !shift) return copied('browser-copy');
  if (event.code === 'Insert' && shift && !control) return 'browser-paste';
  return 'terminal';
}

/**
 * Where the text of a paste is read: 'paste-event', the paste event's clipboardData, which the
 * page takes in place of the browser's insertion; or 'insertion', the text that the browser then
 * inserts (its beforeinput's data), the paste event left to the browser. A middle click pastes
 * the primary selection (the text last selected), and WebKitGTK inserts that text, but gives its
 * paste event the clipboard's.
 */
export function pasteSource({ engine, middleButton }) {
  return engine === 'webkit' && middleButton ? 'insertion' : 'paste-event';
}
