// SPDX-License-Identifier: MIT
// Stylesheets that a Content Security Policy without 'unsafe-inline' for styles leaves alone: it
// refuses a <style> element and a style attribute, but not a stylesheet that a script constructs
// (CSSOM). The page's own stylesheets are given to the document so; and those that xterm.js writes
// into <style> elements of its own (its colours, the size of its cells), which such a policy
// refuses, are followed into constructed ones, in the same order after the page's, whether the
// policy refused them or not.

/** Gives the document (or a shadow root) stylesheets constructed of the texts, after its own. */
export function adoptStyles(root, texts) {
  const sheets = texts.map((text) => {
    const sheet = new CSSStyleSheet();
    sheet.replaceSync(text);
    return sheet;
  });
  root.adoptedStyleSheets = [...root.adoptedStyleSheets, ...sheets];
  return sheets;
}

/**
 * Follows every <style> element that is, or comes to be, a child of `parent` into a constructed
 * stylesheet of the document that holds the same text, kept after the others and made anew when
 * the element's text changes.
 */
export function followStyleElements(parent) {
  const root = parent.ownerDocument;
  const followed = new Map();  // each <style> element: its sheet and the text the sheet holds
  const follow = () => {
    for (const element of parent.querySelectorAll(':scope > style')) {
      let copy = followed.get(element);
      if (!copy) {
        copy = { sheet: new CSSStyleSheet(), text: '' };
        followed.set(element, copy);
        root.adoptedStyleSheets = [...root.adoptedStyleSheets, copy.sheet];
        new MutationObserver(follow).observe(element,
          { childList: true, characterData: true, subtree: true });
      }
      if (copy.text !== element.textContent) {
        copy.text = element.textContent;
        copy.sheet.replaceSync(copy.text);
      }
    }
  };
  new MutationObserver(follow).observe(parent, { childList: true });
  follow();
}
