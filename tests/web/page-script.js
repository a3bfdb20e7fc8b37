// SPDX-License-Identifier: MIT
// Where the page's script, page.js, holds a program's script (see cmake/page-script.cmake): its
// part, from its own line to the next part's, and the script's text; null when it holds none.
'use strict';

function programScript(script, name) {
  const line = `// The program ${name}: ${name}.js\n`;
  const start = script.indexOf(line);
  if (start < 0) return null;
  const next = script.slice(start + line.length).search(/^\/\/ The (program \S+: \S+\.js|page's modules)$/m);
  const end = start + line.length + next;
  return { start, end, text: script.slice(start + line.length, end) };
}

module.exports = { programScript };
