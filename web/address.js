// SPDX-License-Identifier: MIT
// The first script of the page, run before the others are read: an address longer than any link
// the page gives (a link made by hand, or an old one) is put aside at once. Its input goes into the
// history entry's state, which a reload, Back and Forward give back (page.js reads it there), and
// the address bar gets the program alone. A browser that keeps a very long address spends time on
// it with everything the page does, from reading each of its scripts on (Firefox, Chromium: half a
// second for the page's scripts with a megabyte in the address, a millisecond a message).

// The longest link offered: a longer address is refused by some browsers and servers, and is no
// way to send a run on.
export const linkLimit = 65536;

// As the page measures its own links: index.html and the query.
if (`index.html${location.search}`.length > linkLimit) {
  const asked = new URLSearchParams(location.search);
  const program = asked.get('program');
  try {
    history.replaceState({ input: asked.get('input') ?? '' }, '',
      program === null ? location.pathname : `?program=${encodeURIComponent(program)}`);
  } catch {
    // A state too large for the browser: the address stays.
  }
}
