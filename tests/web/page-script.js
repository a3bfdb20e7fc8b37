// SPDX-License-Identifier: MIT
// Where index.html holds a program's script (see cmake/inline-page.cmake): its element, from its
// start tag to its end tag, and the script's text; null when the page holds none.
'use strict';

function programScript(html, name) {
  const tag = `<script type="text/plain" id="program-${name}">`;
  const start = html.indexOf(tag);
  if (start < 0) return null;
  const textEnd = html.indexOf('</script>', start);
  return { start, end: textEnd + '</script>'.length, text: html.slice(start + tag.length, textEnd) };
}

module.exports = { programScript };
