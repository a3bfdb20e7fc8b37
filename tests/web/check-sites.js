#!/usr/bin/env node
// SPDX-License-Identifier: MIT
// The failure report's address names the check that failed: in the page's build too it must be
// the same on every run of a check and differ between checks. It is the check's site, fixed while
// compiling (t_check_site in console/console.h), so it must also be the same in another build of
// the same source: one with debug information or -msimd128.
//
//   node tests/web/check-sites.js <build dir> <golden dir> [<other build dir>]
//
// REPORT_FIRST_LINE is the report's first line as a regular expression whose one group is the
// address (tests/web/CMakeLists.txt gives it, from tests/report_pattern.cmake). browser-test.js
// runs the same cases in each engine and compares their addresses with Node's.
'use strict';
const { execFileSync } = require('child_process');
const fs = require('fs');
const path = require('path');

// Golden cases that fail at different checks of one program; two cases of one row would fail at
// the same check.
const sites = {
  palinum: ['not_a_number_in_menu', 'not_a_number_in_entry', 'input_ends_in_menu'],
  oddfirst: ['not_a_number_at_size', 'not_a_number_mid_entry', 'input_ends_in_menu'],
  ascsort: ['not_a_number_in_entry', 'input_ends_in_menu'],
};

/** The address of the report in a standard error; undefined if it holds none. */
function reportAddress(err) {
  if (!process.env.REPORT_FIRST_LINE) throw new Error('REPORT_FIRST_LINE is not set');
  return new RegExp(process.env.REPORT_FIRST_LINE, 'm').exec(err)?.[1];
}

// A run takes a fraction of a second; one still going after a minute has met a loop.
const timeLimit = 60;

function address(buildDir, program, goldenCase, goldenDir) {
  let err = '';
  try {
    execFileSync(process.execPath, [path.join(__dirname, 'run-program.js'), '--stdout=file',
      path.join(buildDir, program, `${program}.js`)],
    { input: fs.readFileSync(path.join(goldenDir, program, `${goldenCase}.in`)), stdio: 'pipe',
      timeout: timeLimit * 1000, killSignal: 'SIGKILL' });
  } catch (error) {
    if (error.code === 'ETIMEDOUT') {
      throw new Error(`${program} ${goldenCase}: still running after ${timeLimit} s, and stopped`);
    }
    err = error.stderr.toString('latin1');
  }
  const found = reportAddress(err);
  if (!found) throw new Error(`${program} ${goldenCase}: no report with an address:\n${err}`);
  return found;
}

function main() {
  const [buildDir, goldenDir, otherBuildDir] = process.argv.slice(2);
  let failures = 0;
  for (const [program, cases] of Object.entries(sites)) {
    const seen = new Map();
    for (const goldenCase of cases) {
      const first = address(buildDir, program, goldenCase, goldenDir);
      const again = address(buildDir, program, goldenCase, goldenDir);
      if (again !== first) {
        console.error(`${program} ${goldenCase}: ${first}, then ${again} on a second run`);
        failures += 1;
      }
      if (seen.has(first)) {
        console.error(`${program} ${goldenCase}: ${first}, ${seen.get(first)}'s address too`);
        failures += 1;
      }
      seen.set(first, goldenCase);
      let line = `${program} ${goldenCase}: ${first}`;
      if (otherBuildDir) {
        const other = address(otherBuildDir, program, goldenCase, goldenDir);
        if (other !== first) {
          console.error(`${program} ${goldenCase}: ${first}, but ${other} in ${otherBuildDir}`);
          failures += 1;
        }
        line += `, ${other} in the other build`;
      }
      console.log(line);
    }
  }
  process.exitCode = failures ? 1 : 0;
}

module.exports = { sites, reportAddress, address };
if (require.main === module) main();
