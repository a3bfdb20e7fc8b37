#!/usr/bin/env node
// SPDX-License-Identifier: MIT
// web/scheduler.js on stand-ins for the browser's clock, timeouts, frames, messages and document,
// each moved by the test alone: the page's tasks run once each, in order, a cancelled one never;
// a task for now waits for a frame that is due, and for no frame that does not come (a page the
// browser does not draw, or a hidden one); frames are asked only while tasks come. Then a run's
// tasks cancelled together, and the slices of time a program runs for between two tasks.
//
//   node --test tests/web/scheduler-test.js
'use strict';
const assert = require('node:assert/strict');
const test = require('node:test');
const { pageScheduler, RunScheduler, TimeSlices } = require('../../web/scheduler.js');

/**
 * The browser as pageScheduler() sees it: a clock (`now`, moved by advance()), timeouts that fire
 * as the clock passes them, frames drawn by frame(), messages delivered by deliver(), and a
 * document that can be hidden.
 */
function browser() {
  const world = { now: 0, timeouts: [], frames: [], messages: [], listeners: [], nextTimeout: 1 };
  const channel = {
    port1: { onmessage: null },
    port2: { postMessage: (data) => world.messages.push(data) },
  };
  Object.assign(globalThis, {
    MessageChannel: function MessageChannel() { return channel; },
    requestAnimationFrame: (callback) => world.frames.push(callback),
    setTimeout: (task, ms) => {
      const timeout = { id: world.nextTimeout++, at: world.now + ms, task };
      world.timeouts.push(timeout);
      return timeout.id;
    },
    clearTimeout: (id) => { world.timeouts = world.timeouts.filter((t) => t.id !== id); },
  });
  Object.defineProperty(globalThis, 'performance',
    { value: { now: () => world.now }, configurable: true, writable: true });
  globalThis.document = {
    hidden: false,
    addEventListener: (type, listener) => world.listeners.push({ type, listener }),
  };
  /** Delivers the messages posted so far, and those that they post, in order. */
  world.deliver = () => {
    while (world.messages.length > 0) channel.port1.onmessage({ data: world.messages.shift() });
  };
  /** Draws a frame: the callbacks asked for it, not those they ask for the next. */
  world.frame = () => world.frames.splice(0).forEach((callback) => callback(world.now));
  /** Moves the clock on, firing the timeouts it passes, in order. */
  world.advance = (ms) => {
    const end = world.now + ms;
    for (;;) {
      const due = world.timeouts.filter((t) => t.at <= end).sort((a, b) => a.at - b.at)[0];
      if (!due) break;
      world.timeouts = world.timeouts.filter((t) => t !== due);
      world.now = Math.max(world.now, due.at);
      due.task();
    }
    world.now = end;
  };
  world.hide = (hidden) => {
    document.hidden = hidden;
    for (const { type, listener } of world.listeners) if (type === 'visibilitychange') listener();
  };
  return world;
}

test('the page\'s tasks: each once, in order, a cancelled one never', () => {
  const world = browser();
  const tasks = pageScheduler();
  const ran = [];
  tasks.later(() => ran.push('a'));
  const b = tasks.later(() => ran.push('b'), 0);
  tasks.later(() => ran.push('c'));
  const late = tasks.later(() => ran.push('late'), 30);
  const cancelledLate = tasks.later(() => ran.push('cancelled late'), 20);
  assert.equal(tasks.pending, 3, 'tasks for now not run yet');
  assert.equal(world.timeouts.length, 2, 'a task for now is no timeout; one for later is');
  tasks.cancel(b);
  tasks.cancel(cancelledLate);
  assert.equal(tasks.pending, 2, 'a cancelled task is not pending');
  assert.deepEqual(ran, [], 'nothing runs within the call that asks for it');
  world.deliver();
  assert.deepEqual(ran, ['a', 'c']);
  assert.equal(tasks.pending, 0);
  world.advance(29);
  assert.deepEqual(ran, ['a', 'c'], 'a task for later before its time');
  world.advance(1);
  assert.deepEqual(ran, ['a', 'c', 'late']);
  tasks.cancel(late);
  world.advance(100);
  world.deliver();
  assert.deepEqual(ran, ['a', 'c', 'late']);
  // A task asked by a task comes after those asked before it.
  tasks.later(() => {
    ran.push('first');
    tasks.later(() => ran.push('third'));
  });
  tasks.later(() => ran.push('second'));
  world.deliver();
  assert.deepEqual(ran.slice(3), ['first', 'second', 'third']);
});

// [what, ms since the last frame when the task's message comes, whether the page is hidden,
//  whether the task waits for the next frame]
const frameCases = [
  ['just after a frame', 9, false, false],
  ['a frame due', 10, false, true],
  ['a frame due, late', 99, false, true],
  ['no frame for 100 ms: the browser draws none', 100, false, false],
  ['hidden, a frame due', 50, true, false],
];

test('a task for now waits for a frame that is due, and for no other', async (t) => {
  for (const [what, since, hidden, waits] of frameCases) {
    await t.test(what, () => {
      const world = browser();
      const tasks = pageScheduler();
      document.hidden = hidden;
      const ran = [];
      tasks.later(() => ran.push('task'));
      world.advance(since);
      world.deliver();
      assert.deepEqual(ran, waits ? [] : ['task'], 'when its message comes');
      if (!waits) return;
      assert.equal(tasks.pending, 1, 'a task waiting for a frame is pending');
      world.frame();
      world.deliver();
      assert.deepEqual(ran, ['task'], 'after the frame');
    });
  }
});

test('a task waits for a frame at most 100 ms; then it runs with no frame', () => {
  const world = browser();
  const tasks = pageScheduler();
  const ran = [];
  tasks.later(() => ran.push('x'));
  world.advance(15);
  world.deliver();
  tasks.later(() => ran.push('y'));
  world.deliver();
  assert.deepEqual(ran, [], 'both wait for the frame');
  world.advance(99);
  world.deliver();
  assert.deepEqual(ran, [], 'no frame for 99 ms');
  world.advance(1);
  world.deliver();
  assert.deepEqual(ran, ['x', 'y'], 'in order, 100 ms after the first waited');
});

test('one task waits for a frame that never comes, also after frames came', async (t) => {
  for (const framesBefore of [0, 2]) {
    await t.test(`${framesBefore} frames before`, () => {
      const world = browser();
      const tasks = pageScheduler();
      const ran = [];
      for (let frame = 0; frame < framesBefore; frame += 1) {
        tasks.later(() => {});
        world.deliver();
        world.advance(16);
        world.frame();
      }
      tasks.later(() => ran.push('x'));
      world.advance(15);
      world.deliver();
      assert.deepEqual(ran, [], 'a frame due: it waits');
      world.advance(100);
      world.deliver();
      assert.deepEqual(ran, ['x'], 'no frame for 100 ms: it runs');
    });
  }
});

test('hidden while tasks wait for a frame: they run at once, as no frame comes', () => {
  const world = browser();
  const tasks = pageScheduler();
  const ran = [];
  tasks.later(() => ran.push('x'));
  world.advance(20);
  world.deliver();
  world.hide(false);
  world.deliver();
  assert.deepEqual(ran, [], 'shown again: it still waits');
  world.hide(true);
  world.deliver();
  assert.deepEqual(ran, ['x']);
});

test('frames: asked while tasks come, one at a time, none once they stop', () => {
  const world = browser();
  const tasks = pageScheduler();
  assert.equal(world.frames.length, 0, 'no task: no frame asked');
  tasks.later(() => {});
  tasks.later(() => {});
  assert.equal(world.frames.length, 1, 'tasks: one frame asked');
  world.deliver();
  world.advance(16);
  world.frame();
  assert.equal(world.frames.length, 1, 'tasks came since the last frame: the next asked');
  world.advance(16);
  world.frame();
  assert.equal(world.frames.length, 0, 'no task since the last frame: none asked');
  // The first task after a time with none runs at once: its frame's time begins with it.
  world.advance(50);
  const ran = [];
  tasks.later(() => ran.push('after a pause'));
  world.deliver();
  assert.deepEqual(ran, ['after a pause']);
  assert.equal(world.frames.length, 1);
});

test('frameDue(): whether a task for now would wait for a frame', () => {
  const world = browser();
  const tasks = pageScheduler();
  world.advance(500);
  assert.equal(tasks.frameDue(), false, 'the first look after a time with no tasks');
  assert.equal(world.frames.length, 1, 'a look asks for a frame');
  world.advance(9);
  assert.equal(tasks.frameDue(), false, '9 ms on');
  world.advance(1);
  assert.equal(tasks.frameDue(), true, '10 ms on');
  world.frame();
  assert.equal(tasks.frameDue(), false, 'just after a frame');
  world.advance(40);
  document.hidden = true;
  assert.equal(tasks.frameDue(), false, 'hidden');
  document.hidden = false;
  world.advance(60);
  assert.equal(tasks.frameDue(), false, 'no frame for 100 ms');
  assert.equal(tasks.now(), world.now, 'the clock is the browser\'s');
});

test('a run\'s tasks: cancelled together, those of another run go on', () => {
  const world = browser();
  const tasks = pageScheduler();
  const ran = [];
  const first = new RunScheduler(tasks);
  const second = new RunScheduler(tasks);
  first.later(() => ran.push('first now'));
  first.later(() => ran.push('first later'), 10);
  second.later(() => ran.push('second now'));
  second.later(() => ran.push('second later'), 10);
  assert.equal(first.now(), world.now);
  first.cancel();
  world.deliver();
  world.advance(10);
  assert.deepEqual(ran, ['second now', 'second later']);
  world.frame();
  first.later(() => ran.push('first again'));
  world.deliver();
  assert.deepEqual(ran.at(-1), 'first again', 'a run scheduler cancelled takes new tasks');
});

/** A scheduler whose clock the test sets, whose tasks run when the test says. */
function manualScheduler() {
  const scheduler = { time: 0, queue: [], now: () => scheduler.time,
    later: (task) => scheduler.queue.push(task) };
  return scheduler;
}

test('time slices: 20 ms, the clock looked at every 16 reads and every 64 writes', () => {
  const scheduler = manualScheduler();
  const slices = new TimeSlices(scheduler);
  slices.begin();
  scheduler.time = 19.9;
  assert.equal(slices.over(), false, 'before 20 ms');
  scheduler.time = 20;
  assert.equal(slices.over(), true, 'at 20 ms');
  const looks = (call) => Array.from({ length: 140 }, () => call()).flatMap((over, at) =>
    (over ? [at + 1] : []));
  assert.deepEqual(looks(() => slices.overAfterRead()), [16, 32, 48, 64, 80, 96, 112, 128]);
  assert.deepEqual(looks(() => slices.overAfterWrite()), [64, 128]);
  // Writes of many statements each, as the module hands them gathered: counted by statements.
  assert.deepEqual(looks(() => slices.overAfterWrite(64)).slice(0, 3), [1, 2, 3]);
  assert.deepEqual(looks(() => slices.overAfterWrite(32)).slice(0, 3), [2, 4, 6]);
  assert.deepEqual(looks(() => slices.overAfterWrite(5)).slice(0, 2), [13, 26]);
  scheduler.time = 10;
  assert.deepEqual(looks(() => slices.overAfterRead()), [], 'reads within the slice');
});

test('time slices: a pause ends in a later task, which begins the next slice', async () => {
  const scheduler = manualScheduler();
  const slices = new TimeSlices(scheduler);
  scheduler.time = 100;
  let resumed = false;
  const paused = slices.pause().then(() => { resumed = true; });
  await null;
  assert.equal(resumed, false, 'not before the task');
  assert.equal(slices.over(), true, 'the slice before the pause is over');
  scheduler.time = 130;
  scheduler.queue.shift()();
  await paused;
  assert.equal(resumed, true);
  scheduler.time = 149;
  assert.equal(slices.over(), false, 'the next slice begun when the task ran');
});
