// SPDX-License-Identifier: MIT
// ESLint's recommended rules for our JavaScript: the page's scripts, ES modules of the browser that
// import what they use; the tests' and the benchmark's, Node programs (whose functions run in the
// page are checked against the browser's globals too).
'use strict';
const js = require('@eslint/js');
const globals = require('globals');

module.exports = [
  js.configs.recommended,
  {
    files: ['web/**/*.js'],
    languageOptions: {
      sourceType: 'module',
      globals: globals.browser,
    },
  },
  {
    files: ['tests/web/*.js', 'bench/*.js', 'cmake/*.js', 'eslint.config.js'],
    languageOptions: { sourceType: 'commonjs', globals: { ...globals.node, ...globals.browser } },
  },
  { ignores: ['build/', 'node_modules/', '.stryker-tmp/', '.work/', 'reports/'] },
];
