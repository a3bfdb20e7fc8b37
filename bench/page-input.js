#!/usr/bin/env node
// SPDX-License-Identifier: MIT
// The page's own work per line and per character, under Node: the two long pastes of bench/web.js
// run through a Run (web/run.js) with the real programs of a web build, and the CPU time each
// takes from the paste to the program's last read and the screen's last write. The terminal is
// xterm.js's headless one, or (--terminal=null) one that takes every text at once and does
// nothing, which leaves xterm.js's own time out.
//
//   matrix   oddfirst, at its first prompt: `1`, `255`, `255` and the 65,025 elements of a
//            255 x 255 matrix, a line each;
//   palinum  palinum: `1`, then one line of a million 7s, then the Enter that ends it.
//
// --record prints, per workload, a SHA-256 of every text given to the terminal, joined, and of
// every byte the program read, with their lengths: the same figures before and after a change to
// the page's scripts show that the program and the screen got the same streams. The clock decides
// where a paste and the program's reads pause, and so how the echo and the program's text
// interleave: --clock=frozen (the default with --record) stands still within a task and moves
// 50 ms a task, so that the streams depend on the scripts alone; --clock=ticks moves --tick ms
// (0.01 unless said) at every look as well, so that a paste and the reads pause part of the way
// as they do in a browser, and gives the same streams as long as the scripts look at the clock as
// often; --clock=real is performance.now(). --bare runs the program alone on the same input, for
// the share of the page's own work. Figures only: nothing here passes or fails.
//
//   node bench/page-input.js <web build dir> [--runs=N] [--terminal=xterm|null]
//     [--workload=matrix|palinum] [--record] [--clock=real|frozen|ticks] [--tick=ms] [--bare]
'use strict';
const crypto = require('crypto');
const os = require('os');
const path = require('path');
const { Terminal } = require('@xterm/headless');
const { Run } = require('../web/run.js');
const { TerminalScreen } = require('../web/terminal-screen.js');
const { startProgram } = require('../web/program.js');

const args = process.argv.slice(2);
const buildDir = args[0];
const option = (name, fallback) =>
  args.find((arg) => arg.startsWith(`--${name}=`))?.slice(name.length + 3) ?? fallback;
const record = args.includes('--record');
const bare = args.includes('--bare');
const runs = Number(option('runs', record ? 1 : 5));
const terminalKind = option('terminal', 'xterm');
const clockKind = option('clock', record ? 'frozen' : 'real');
const chosen = option('workload', '');
const tick = Number(option('tick', 0.01));

const workloads = {
  matrix: {
    program: 'oddfirst',
    paste: () => ['1', '255', '255',
      ...Array.from({ length: 255 * 255 }, (_, i) => String((i * 37 + 11) % 256)), ''].join('\n'),
  },
  palinum: { program: 'palinum', paste: () => `1\n${'7'.repeat(1000000)}\n\n` },
};

/** The clock and tasks: the real clock, or one that moves only between tasks. */
function scheduler() {
  let time = 0;
  const pending = new Set();
  const clock = {
      real: () => performance.now(),
      frozen: () => time,
      // Each look moves it: a paste and the reads pause part of the way, as in a browser.
      ticks: () => {
        time += tick;
        return time;
      },
    }[clockKind];
  const tasks = {
    looks: 0,  // how often the run looked at the clock
    now: () => {
      tasks.looks += 1;
      return clock();
    },
    later(task, ms = 0) {
      const run = () => {
        pending.delete(id);
        time += 50 + ms;
        task();
      };
      const id = ms > 0 ? setTimeout(run, ms) : setImmediate(run);
      pending.add(id);
      return id;
    },
    cancel(id) {
      clearTimeout(id);
      clearImmediate(id);
      pending.delete(id);
    },
    idle: () => pending.size === 0,
  };
  return tasks;
}

/** A terminal of TerminalScreen's kind: xterm.js's headless one, or one that takes all at once. */
function makeTerminal(streams) {
  const headless = terminalKind === 'xterm' ? new Terminal({ cols: 80, rows: 24,
    scrollback: 10000, allowProposedApi: true, logLevel: 'off' }) : null;
  return {
    write(text, done) {
      if (streams) streams.written.update(text, 'utf8');
      if (streams) streams.writtenLength += text.length;
      if (headless) headless._core.writeSync(text);
      done();
    },
    reset: () => headless?.reset(),
    resize: (columns, rows) => headless?.resize(columns, rows),
    rows: 24,
    options: {},
  };
}

function factory(name) {
  return require(path.resolve(buildDir, name, `${name}.js`));
}

/**
 * The program alone on the same input, for comparison (--bare): its lines, with CR LF, read at
 * once from arrays made beforehand, its output dropped; no line input, echo, screen or clock.
 */
async function measureBare(workload) {
  const events = ['uncaughtException', 'unhandledRejection'];
  const handlers = events.map((event) => new Set(process.listeners(event)));
  const lines = workload.text.split('\n').slice(0, -1)
    .map((line) => Uint8Array.from(`${line}\r\n`, (character) => character.charCodeAt(0)));
  let next = 0;
  let readFrom = 0;
  const take = (size) => {
    const line = lines[next];
    const part = line.subarray(readFrom, readFrom + size);
    readFrom += part.length;
    if (readFrom === line.length) {
      next += 1;
      readFrom = 0;
    }
    return part;
  };
  let first = true;  // the read at the first prompt waits, as the paste comes after it
  let answerFirst = null;
  let signal = null;
  let signalled = new Promise((resolve) => { signal = resolve; });
  startProgram(factory(workload.program), workload.program, {
    stdoutKind: 'character_device',
    read: (size) => {
      if (first) {
        first = false;
        return new Promise((resolve) => {
          answerFirst = () => resolve(take(size));
          signal();
        });
      }
      signal();  // every line read: the end
      return new Promise(() => {});
    },
    readNow: (size) => (first || next >= lines.length ? null : take(size)),
    writeOutput: () => {},
    writeError: () => {},
    exit: () => signal(),
    failed: () => signal(),
  });
  await signalled;
  signalled = new Promise((resolve) => { signal = resolve; });
  const cpu = process.cpuUsage();
  answerFirst();
  await signalled;
  const used = process.cpuUsage(cpu);
  events.forEach((event, index) => process.listeners(event)
    .filter((handler) => !handlers[index].has(handler))
    .forEach((handler) => process.removeListener(event, handler)));
  return { cpu: (used.user + used.system) / 1000, wall: 0 };
}

/** One run of a workload: its CPU and wall times, and its streams' figures when recorded. */
async function measure(workload) {
  const streams = record ? { written: crypto.createHash('sha256'), writtenLength: 0,
    read: crypto.createHash('sha256'), readLength: 0 } : null;
  // A program's module puts handlers of its own on the process, which go with its run.
  const events = ['uncaughtException', 'unhandledRejection'];
  const handlers = events.map((event) => new Set(process.listeners(event)));
  const tasks = scheduler();
  const screen = new TerminalScreen(makeTerminal(streams));
  const program = factory(workload.program);
  let asked = false;
  const run = new Run({
    name: workload.program,
    load: async () => program,
    terminalScreen: screen,
    scheduler: tasks,
    changed: (_, event) => {
      if (event === 'asks') asked = true;
    },
  });
  if (streams) {
    const readBytes = (part) => {
      if (part) {
        streams.read.update(part);
        streams.readLength += part.length;
      }
      return part;
    };
    const read = run.input.read.bind(run.input);
    run.input.read = (size) => read(size).then(readBytes);
    const readNow = run.input.readNow.bind(run.input);
    run.input.readNow = (size) => readBytes(readNow(size));
  }
  run.start();
  while (!asked) await new Promise(setImmediate);
  const text = workload.text;
  tasks.looks = 0;
  const cpu = process.cpuUsage();
  const wall = performance.now();
  run.paste(text);
  // Done when the program has ended, or waits for a line that no paste gives, and the screen has
  // taken every text (no task is left: the run's writes wait for one).
  const settled = () => (['exited', 'failed'].includes(run.state) ||
    (['waiting', 'waiting-enter'].includes(run.state) && run.input.queue.length === 0 &&
      run.input.input.empty())) && tasks.idle() && screen.behind === 0;
  while (!settled()) await new Promise(setImmediate);
  const used = process.cpuUsage(cpu);
  const result = { cpu: (used.user + used.system) / 1000, wall: performance.now() - wall,
    state: run.state, looks: tasks.looks };
  run.stop();
  events.forEach((event, index) => process.listeners(event)
    .filter((handler) => !handlers[index].has(handler))
    .forEach((handler) => process.removeListener(event, handler)));
  if (streams) {
    Object.assign(result, { written: streams.written.digest('hex'),
      writtenLength: streams.writtenLength, read: streams.read.digest('hex'),
      readLength: streams.readLength });
  }
  return result;
}

const sorted = (values) => [...values].sort((a, b) => a - b);
const median = (values) => sorted(values)[Math.floor((values.length - 1) / 2)];

async function main() {
  console.log(`node ${process.version}, terminal ${terminalKind}, clock ${clockKind}, ` +
    `${runs} runs, load ${os.loadavg().map((load) => load.toFixed(2)).join(' ')}`);
  for (const [name, workload] of Object.entries(workloads)) {
    if (chosen && chosen !== name) continue;
    // Made once, before the first run: its garbage is not collected within a run.
    workload.text = workload.paste();
    const results = [];
    for (let index = 0; index < runs; index += 1) {
      results.push(await (bare ? measureBare(workload) : measure(workload)));
    }
    const cpu = results.map((result) => result.cpu);
    const wall = results.map((result) => result.wall);
    const range = `${median(cpu).toFixed(0)} ms (${sorted(cpu)[0].toFixed(0)}..` +
      `${sorted(cpu)[cpu.length - 1].toFixed(0)})`;
    console.log(bare ? `${name}, the program alone: CPU ${range}` :
      `${name}: CPU ${range}, wall ${median(wall).toFixed(0)} ms, ${results[0].looks} looks at ` +
      `the clock, ends ${results[0].state}`);
    if (record) {
      for (const result of results) {
        console.log(`  terminal ${result.writtenLength} characters ${result.written}\n` +
          `  read ${result.readLength} bytes ${result.read}`);
      }
    }
  }
  // The programs' modules keep timers of their own.
  process.exit(0);
}

main();
