#!/usr/bin/env node
// SPDX-License-Identifier: MIT
// The mutation run's report (reports/mutation/mutation.json) as a table of each file's mutants:
// killed, survived, timed out, and those of no test; then, with --survivors, each survivor, where
// it is and what it changed, a line each.
//
//   node tests/web/mutation-summary.js [reports/mutation/mutation.json] [--survivors]
'use strict';
const fs = require('fs');

const file = process.argv.slice(2).find((arg) => !arg.startsWith('--')) ??
  'reports/mutation/mutation.json';
const report = JSON.parse(fs.readFileSync(file, 'utf8'));
const columns = ['Killed', 'Survived', 'Timeout', 'NoCoverage', 'RuntimeError', 'CompileError'];
const total = Object.fromEntries(columns.map((column) => [column, 0]));
const rows = [];
for (const [name, { mutants }] of Object.entries(report.files).sort()) {
  const counts = Object.fromEntries(columns.map((column) => [column, 0]));
  for (const { status } of mutants) {
    counts[status] += 1;
    total[status] += 1;
  }
  rows.push([name, mutants.length, ...columns.map((column) => counts[column])]);
}
rows.push(['all', rows.reduce((sum, row) => sum + row[1], 0), ...columns.map((column) => total[column])]);
console.log(['file', 'mutants', ...columns].join('\t'));
for (const row of rows) console.log(row.join('\t'));

if (process.argv.includes('--survivors')) {
  for (const [name, { source, mutants }] of Object.entries(report.files).sort()) {
    const lines = source.split('\n');
    for (const mutant of mutants.filter(({ status }) => status === 'Survived')) {
      const { start, end } = mutant.location;
      const original = start.line === end.line ?
        lines[start.line - 1].slice(start.column - 1, end.column - 1) :
        `${lines[start.line - 1].slice(start.column - 1)}…`;
      const show = (text) => JSON.stringify(text.length > 70 ? `${text.slice(0, 70)}…` : text);
      console.log(`${name}:${start.line}:${start.column} ${mutant.mutatorName} ` +
        `${show(original.trim())} -> ${show((mutant.replacement ?? '').replace(/\s+/g, ' '))}`);
    }
  }
}
