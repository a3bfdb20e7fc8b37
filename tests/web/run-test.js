#!/usr/bin/env node
// SPDX-License-Identifier: MIT
// web/run.js's Run with the programs of the page's build, on xterm.js's headless terminal, its
// tasks on a clock that moves as it is read: a run's events as the page's status line tells them
// (a question waits, the wait for Enter at the end, the exit and its code), the question on the
// screen while the program waits for its answer, a failure's report naming the program, a long
// output shown in parts between tasks, the screen never far behind when the program reads; a run
// that cannot be loaded, one stopped while it loads, one made to fail.
//
//   node tests/web/run-test.js <build dir>
'use strict';
const assert = require('node:assert/strict');
const path = require('path');
const test = require('node:test');
const { Terminal } = require('@xterm/headless');
const { cp866Decode } = require('../../web/cp866.js');
const { Run } = require('../../web/run.js');
const { TerminalScreen } = require('../../web/terminal-screen.js');

// How far behind the program the screen may be when the program reads: 1 MiB of characters.
const mostBehind = 1 << 20;

const buildDir = process.argv[2];
const factories = {};
const factory = (name) => {
  factories[name] ??= require(path.resolve(buildDir, name, `${name}.js`));
  return factories[name];
};
// A program's module puts handlers of its own on the process; errors thrown in a run resumed
// after a read reach nobody but them, and program.js has told the run of them before.
process.on('unhandledRejection', () => {});

/** A scheduler whose clock moves only as it is read, a quarter of a millisecond a look. */
function virtualTasks() {
  const tasks = { time: 0, queue: [], lastId: 0, ran: 0 };
  tasks.now = () => (tasks.time += 0.25);
  tasks.later = (task, ms = 0) => {
    tasks.lastId += 1;
    tasks.queue.push({ at: tasks.time + ms, id: tasks.lastId, task });
    return tasks.lastId;
  };
  tasks.cancel = (id) => { tasks.queue = tasks.queue.filter((entry) => entry.id !== id); };
  tasks.runOne = () => {
    tasks.queue.sort((a, b) => a.at - b.at || a.id - b.id);
    const { at, task } = tasks.queue.shift();
    tasks.time = Math.max(tasks.time, at);
    tasks.ran += 1;
    task();
  };
  return tasks;
}

/** A run of `name` on its own terminal; what it shows, and the events it had. */
function runOf(name, { replay = '', load, terminal = new Terminal({ cols: 80, rows: 24,
  scrollback: 100000, allowProposedApi: true, logLevel: 'off' }) } = {}) {
  const screen = new TerminalScreen(terminal);
  const tasks = virtualTasks();
  const events = [];
  const writes = [];
  const write = screen.write.bind(screen);
  screen.write = (text) => {
    writes.push(tasks.ran);
    write(text);
  };
  const run = new Run({
    name, replay, terminalScreen: screen, scheduler: tasks,
    load: load ?? (async () => factory(name)),
    changed: (thisRun, event, detail) => events.push(detail === undefined ? event : `${event} ${detail}`),
  });
  const shown = () => {
    const buffer = terminal.buffer.active;
    return Array.from({ length: buffer.length }, (_, row) =>
      buffer.getLine(row).translateToString(true)).join('\n').trimEnd();
  };
  /** Runs the tasks until the run waits or has ended, and the screen has caught up. */
  const settle = async () => {
    const until = Date.now() + 30000;
    for (;;) {
      await new Promise(setImmediate);
      if (tasks.queue.length) {
        tasks.runOne();
      } else if (['loading', 'running'].includes(run.state) || !screen.within(0)) {
        if (Date.now() > until) throw new Error(`the run stays ${run.state}`);
        await new Promise((resolve) => setTimeout(resolve, 1));
      } else {
        await new Promise((resolve) => terminal.write('', resolve));
        return;
      }
    }
  };
  return { run, screen, tasks, events, writes, shown, settle };
}

test('a run\'s events, and the question on the screen while the program waits for it', async () => {
  const { run, events, shown, settle } = runOf('oddfirst');
  run.start();
  await settle();
  assert.equal(run.state, 'waiting');
  assert.match(shown(), /Выбор:$/, 'the question, while the program waits for its answer');
  for (const answer of ['2\r', '2\r']) {
    run.keys(answer);
    await settle();
    assert.equal(run.state, 'waiting');
    assert.match(shown(), /\n[^\n]+:$/, 'the next question, after the answer\'s echo');
  }
  run.keys('3\r');
  await settle();
  assert.equal(run.state, 'waiting-enter', 'the results shown: the wait for Enter');
  run.keys('\r');
  await settle();
  assert.deepEqual(events, ['start', 'loaded', 'asks', 'answered', 'asks', 'answered', 'asks',
    'answered', 'asks-enter', 'answered', 'exit 0']);
  assert.equal(run.takesKeys, false);
  const output = cp866Decode(run.written('stdout'));
  assert.ok(output.startsWith('Выберите способ ввода матрицы.') && output.includes('Количество строк:'),
    'standard output kept');
});

test('a failure\'s report names the program\'s module', async () => {
  const { run, events, shown, settle } = runOf('palinum', { replay: '1\n1\n2\n3\n4\n5\n2147483648\n' });
  run.start();
  await settle();
  assert.match(shown(), /in module palinum\.js at /);
  assert.deepEqual(events.at(-1), 'exit 1');
  assert.match(cp866Decode(run.written('stderr')), /^Exception EInOutError in module palinum\.js/,
    'the report kept as standard error');
  assert.doesNotMatch(cp866Decode(run.written('stdout')), /Exception/);
});

test('a long output: shown in parts between tasks; the screen close behind at every read',
  async () => {
    const { run, screen, writes, settle } = runOf('oddfirst', { replay: '2\n200\n200\n' });
    const behind = [];
    const read = run.input.read.bind(run.input);
    run.input.read = (size) => {
      behind.push(screen.behind);
      return read(size);
    };
    const readNow = run.input.readNow.bind(run.input);
    run.input.readNow = (size) => {
      behind.push(screen.behind);
      return readNow(size);
    };
    run.start();
    await settle();
    assert.equal(run.state, 'waiting-enter');
    assert.ok(run.written('stdout').length > 200000);
    assert.ok(new Set(writes).size >= 4, `the output in ${new Set(writes).size} tasks`);
    assert.ok(Math.max(...behind) <= mostBehind, `the screen ${Math.max(...behind)} behind`);
  });

test('a run not loaded, stopped while loading, made to fail', async (t) => {
  await t.test('not loaded', async () => {
    const { run, events, settle } = runOf('oddfirst',
      { load: async () => { throw new Error('no script'); } });
    await run.start();
    await settle();
    assert.deepEqual(events, ['start', 'not-loaded no script']);
    assert.equal(run.state, 'failed');
    assert.equal(run.written('stdout').length, 0);
  });
  await t.test('stopped while loading', async () => {
    let loaded;
    const { run, events, shown, settle } = runOf('oddfirst',
      { load: () => new Promise((resolve) => { loaded = resolve; }) });
    const started = run.start();
    run.stop();
    loaded(factory('oddfirst'));
    await started;
    await settle();
    assert.deepEqual(events, ['start', 'stop']);
    assert.equal(shown(), '', 'the program never started');
    assert.equal(run.written('stdout').length, 0);
  });
  await t.test('made to fail, then again after the end', async () => {
    const { run, events, settle } = runOf('oddfirst');
    run.start();
    await settle();
    run.fail(new Error('lost'));
    await settle();
    assert.deepEqual(events.slice(-1), ['error lost']);
    assert.equal(run.takesKeys, false);
    run.keys('2\r');
    run.fail(new Error('again'));
    await settle();
    assert.deepEqual(events.slice(-1), ['error lost'], 'no keys nor a second failure taken');
  });
});

// A program that writes more than the screen may be behind when it reads, then reads what the
// link typed ahead; a terminal that takes each write only when the test says.
test('a read waits for the screen to come close behind, also one the input could answer at once',
  async () => {
    const taking = [];
    const terminal = { cols: 80, rows: 24, options: {}, reset() {}, resize() {},
      write: (text, done) => taking.push(done) };
    const record = {};
    const program = ({ consoleHost: host }) => {
      host.writeOutput(new Uint8Array(2 * mostBehind).fill(0x41));
      host.pause().then(() => {
        record.now = host.readNow(4);
        return host.read(4);
      }).then((bytes) => {
        record.read = Buffer.from(bytes).toString('latin1');
        host.exit(0);
      });
    };
    const { run, screen, tasks } = runOf('flood', { replay: 'x\n', terminal,
      load: async () => program });
    run.start();
    const step = async () => {
      for (let turn = 0; turn < 20; turn += 1) {
        await new Promise(setImmediate);
        if (tasks.queue.length) tasks.runOne();
      }
    };
    await step();
    assert.equal(record.now, null, 'not answered at once with the screen far behind');
    assert.equal(record.read, undefined, 'not answered while the screen is far behind');
    while (record.read === undefined) {
      assert.ok(screen.behind > mostBehind, `not answered with the screen ${screen.behind} behind`);
      taking.shift()();
      await step();
    }
    assert.equal(record.read, 'x\r\n');
    assert.ok(screen.behind > mostBehind / 2, 'answered before the screen has caught up');
    while (!screen.within(0)) {
      taking.splice(0).forEach((done) => done());
      await step();
    }
    assert.equal(run.state, 'exited');
  });

// A write of no bytes after a question changes nothing: the read after it waits on the question.
test('an empty write after a question: the read still waits on the question', async () => {
  const program = ({ consoleHost: host }) => {
    host.writeOutput(Uint8Array.from(Buffer.from('Q:', 'latin1')));
    host.writeOutput(new Uint8Array(0));
    host.read(4).then(() => host.exit(0));
  };
  const { run, events, shown, settle } = runOf('empty', { load: async () => program });
  run.start();
  await settle();
  assert.deepEqual(events, ['start', 'loaded', 'asks']);
  assert.equal(shown(), 'Q:');
});

// The module hands a terminal's statements gathered, and tells how many each write holds: the
// program pauses for the page by statements, not by writes.
test('a run pauses after so many statements, however they are gathered into writes', async () => {
  let pauses = 0;
  const program = async ({ consoleHost: host }) => {
    for (let write = 0; write < 200; write += 1) {
      host.writeOutput(Uint8Array.from(Buffer.from('1 2 3\r\n', 'latin1')));
      if (host.pauseDue(64)) {
        pauses += 1;
        await host.pause();
      }
    }
    host.exit(0);
  };
  const { run, settle } = runOf('statements', { load: async () => program });
  run.start();
  await settle();
  assert.equal(run.state, 'exited');
  assert.ok(pauses >= 2, `${pauses} pauses in 200 writes of 64 statements`);
});
