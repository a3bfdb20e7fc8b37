#!/usr/bin/env node
// SPDX-License-Identifier: MIT
// The page's tests that run under Node, as the web build registers them with CTest (every test
// labelled web but the browsers' and ESLint's), run from another copy of the source: the folder
// this script is run in, whose web/ and tests/ take the place of the build's source. Made for the
// mutation run (stryker.config.mjs), which runs it in its copy of the source for each mutant; it
// stops at the first test that fails, and exits 1.
//
//   WEB_BUILD=<web build dir> node tests/web/node-tests.js [--list]
//
// The build's own files (the programs, programs.js) are the build's; what a golden run writes goes
// into .work/<process>/ here, not into the build, so that runs go side by side. web.generated runs
// its fixed seed's sequences alone (no fresh seed), so that a run gives the same answer each time.
//
// In the mutation run's copy, whose web/*.js hold every mutant, each behind its switch, a run with
// no mutant active (the first) records which switches each test reaches (.work/reached.json); a
// run with a mutant active (__STRYKER_ACTIVE_MUTANT__) runs only the tests that reached it: a test
// that never reaches a change cannot fail by it. Without that record, the tests that load the
// mutant's file, by their require()s, imports and the web/ files they name.
// --list prints the tests, their commands and the web/ files each loads, and runs none.
'use strict';
const { execFileSync, spawn } = require('child_process');
const fs = require('fs');
const path = require('path');

const buildDir = process.env.WEB_BUILD && path.resolve(process.env.WEB_BUILD);
if (!buildDir) {
  console.error('usage: WEB_BUILD=<web build dir> node tests/web/node-tests.js [--list]');
  process.exit(2);
}
const here = process.cwd();
const cache = fs.readFileSync(path.join(buildDir, 'CMakeCache.txt'), 'utf8');
const sourceDir = /^CMAKE_HOME_DIRECTORY:INTERNAL=(.*)$/m.exec(cache)[1];
const work = path.join(here, '.work');
const runWork = path.join(work, String(process.pid));

const listed = JSON.parse(execFileSync('ctest', ['--test-dir', buildDir, '--show-only=json-v1',
  '-L', '^web$', '-E', '^web\\.(browser\\.|lint$)'], { encoding: 'utf8', maxBuffer: 1 << 26 }));

/** A path of the build's source as this copy's; the build's own paths stay, but a run's folder. */
function moved(text) {
  return text.replaceAll(`-DWORK=${buildDir}/`, `-DWORK=${runWork}/`)
    .replace(new RegExp(`${sourceDir.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')}/(?!build/)`, 'g'),
      `${here}/`);
}

const tests = listed.tests.filter((test) => test.command).map((test) => {
  const property = (name) => test.properties?.find((p) => p.name === name)?.value;
  let command = test.command.map(moved);
  if (test.name === 'web.generated') command = command.filter((arg) => !/^--fresh=/.test(arg));
  const disabled = property('DISABLED') === true;
  return { name: test.name, command, cwd: property('WORKING_DIRECTORY') ?? buildDir, disabled };
}).filter((test) => !test.disabled);

/** The web/*.js files that a script of ours loads, and those that they load in turn. */
const loads = new Map();
function loaded(file) {
  if (loads.has(file)) return loads.get(file);
  const files = new Set();
  loads.set(file, files);
  if (!fs.existsSync(file)) return files;
  const text = fs.readFileSync(file, 'utf8');
  const named = [...text.matchAll(/['"`/]((?:\.\.?\/)*(?:web\/)?[\w-]+\.js)['"`]/g)]
    .map(([, name]) => name);
  for (const name of named) {
    const candidates = [path.resolve(path.dirname(file), name), path.join(here, name)];
    for (const candidate of candidates) {
      if (candidate === file || !fs.existsSync(candidate)) continue;
      if (path.dirname(candidate) === path.join(here, 'web')) files.add(candidate);
      for (const more of loaded(candidate)) files.add(more);
    }
  }
  return files;
}
for (const test of tests) {
  test.loads = new Set(test.command.flatMap((arg) => arg.split(/[;=]/))
    .filter((arg) => arg.startsWith(here) && arg.endsWith('.js'))
    .flatMap((script) => [...loaded(script)]));
}

if (process.argv.includes('--list')) {
  for (const test of tests) {
    const files = [...test.loads].map((file) => path.relative(here, file)).sort();
    console.log(`${test.name}: ${test.command.join(' ')}\n  loads ${files.join(' ') || 'none of web/'}`);
  }
  process.exit(0);
}

// What each process of a test reached, written as it exits: the mutation switches' own record of
// the switches run (their __stryker__ namespace), which the page's bundle, run by web.page in a
// context of its own, shares with the test.
const hook = `'use strict';
process.on('exit', () => {
  const reached = globalThis.__stryker__?.mutantCoverage?.static ?? {};
  require('fs').writeFileSync(require('path').join(process.env.REACHED_DIR, process.pid + '.json'),
    JSON.stringify(Object.keys(reached)));
});
`;

/** The switches that any process of a test reached, from what each wrote into `dir`. */
function reachedIn(dir) {
  const reached = new Set();
  for (const name of fs.existsSync(dir) ? fs.readdirSync(dir) : []) {
    for (const id of JSON.parse(fs.readFileSync(path.join(dir, name), 'utf8'))) reached.add(id);
  }
  return reached;
}

const reachedFile = path.join(work, 'reached.json');
const mutant = process.env.__STRYKER_ACTIVE_MUTANT__;
// The copy holds mutants when any of its web/*.js does: a run of some files only (--mutate) may
// leave page.js as it is.
const mutated = mutant === undefined && fs.readdirSync(path.join(here, 'web'))
  .some((name) => name.endsWith('.js') &&
    fs.readFileSync(path.join(here, 'web', name), 'utf8').includes('stryMutAct_9fa48('));
let changed;
if (mutant !== undefined) {
  const mark = `stryMutAct_9fa48("${mutant}")`;
  const web = path.join(here, 'web');
  changed = fs.readdirSync(web).map((name) => path.join(web, name))
    .find((file) => file.endsWith('.js') && fs.readFileSync(file, 'utf8').includes(mark));
  const reached = fs.existsSync(reachedFile) ? JSON.parse(fs.readFileSync(reachedFile, 'utf8')) : null;
  for (const test of tests) {
    test.reaches = reached ? reached[test.name]?.includes(mutant) ?? false : test.loads.has(changed);
  }
}

// One at a time (the mutation run runs copies side by side), the quick ones first, so that a
// failing change fails soon.
const slow = new Set(['web.terminal_screen', 'web.generated']);
const chosen = tests.filter((test) => mutant === undefined || test.reaches);
const order = [...chosen.filter((test) => !slow.has(test.name)),
  ...chosen.filter((test) => slow.has(test.name))];
let failed = false;
// The test running: stopped with this script (the mutation run stops a run that takes too long),
// so that no test of a mutant that loops is left running.
let current = null;
for (const signal of ['SIGTERM', 'SIGINT', 'SIGHUP']) {
  process.on(signal, () => {
    current?.kill('SIGKILL');
    process.exit(1);
  });
}

function runOne(test, env = process.env) {
  return new Promise((resolve) => {
    const child = spawn(test.command[0], test.command.slice(1), {
      cwd: test.cwd, stdio: ['ignore', 'pipe', 'pipe'], env, detached: true,
    });
    // The test and every process it started (a golden run's cmake starts node).
    current = { kill: (signal) => { try { process.kill(-child.pid, signal); } catch { /* gone */ } } };
    let output = '';
    child.stdout.on('data', (data) => { output += data; });
    child.stderr.on('data', (data) => { output += data; });
    child.on('close', (code, signal) => {
      current = null;
      if (code !== 0 && !failed) {
        failed = true;
        console.log(`${test.name} failed (${signal ?? `exit status ${code}`}):\n${output.slice(-4000)}`);
      }
      resolve();
    });
  });
}

async function main() {
  fs.mkdirSync(runWork, { recursive: true });
  const record = {};
  const hookFile = path.join(runWork, 'reached-hook.cjs');
  if (mutated) fs.writeFileSync(hookFile, hook);
  for (const test of order) {
    if (failed) break;
    if (mutated) {
      const dir = path.join(runWork, 'reached', test.name);
      fs.mkdirSync(dir, { recursive: true });
      await runOne(test, { ...process.env, REACHED_DIR: dir,
        NODE_OPTIONS: `${process.env.NODE_OPTIONS ?? ''} --require ${hookFile}` });
      record[test.name] = [...reachedIn(dir)];
    } else {
      await runOne(test);
    }
  }
  fs.rmSync(runWork, { recursive: true, force: true });
  if (failed) process.exit(1);
  if (mutated) fs.writeFileSync(reachedFile, JSON.stringify(record));
  console.log(`${order.length} passed, 0 failed`);
}

main();
