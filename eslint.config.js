// SPDX-License-Identifier: MIT
// ESLint's recommended rules for our JavaScript: the page's scripts, plain scripts of the browser
// that share their globals through the page; the tests' and the benchmark's, Node programs (whose
// functions run in the page are checked against the browser's globals too).
'use strict';
const js = require('@eslint/js');
const globals = require('globals');

module.exports = [
  js.configs.recommended,
  {
    files: ['web/**/*.js'],
    languageOptions: {
      sourceType: 'script',
      // Under Node, a script takes those it uses with require().
      globals: { ...globals.browser, module: 'readonly', require: 'readonly' },
    },
  },
  {
    files: ['tests/web/*.js', 'bench/*.js', 'cmake/*.js', 'eslint.config.js'],
    languageOptions: { sourceType: 'commonjs', globals: { ...globals.node, ...globals.browser } },
  },
  { ignores: ['build/', 'node_modules/'] },
];
