// SPDX-License-Identifier: MIT
// The page's clock and tasks, a run's tasks over them, and the slices of time a program runs for
// between two tasks. No DOM but the page's scheduler's: the tests give a run a scheduler of their
// own, whose clock moves as it is read.

// How long after a frame the page's next task waits for the next one, and how long without one
// the browser draws none and a task waits no more (see pageScheduler).
const frameDue = 10;
const frameLate = 100;

/**
 * The page's clock and tasks: { now() in ms, later(task, ms) giving a handle, cancel(handle) }.
 * A task for now (no ms) comes as a message of a MessageChannel: browsers hold a hidden tab's
 * timeouts to one a second or rarer, which made a run in a background tab tens of times slower, and
 * chained timeouts to one every 4 ms in any tab. A task for later is a timeout.
 */
export function pageScheduler() {
  const channel = new MessageChannel();
  const due = new Map();  // the tasks for now, by their message's number, in order
  let sent = 0;
  channel.port1.onmessage = ({ data }) => {
    if (!due.has(data)) return;
    if (frameIsDue()) {
      wait(data);
      return;
    }
    const task = due.get(data);
    due.delete(data);
    task();
  };
  // A browser gives the page's messages and xterm.js's timeouts their turns before it draws: a
  // long run drew a frame only every 50 to 90 ms. Once a frame is due, the tasks for now wait for
  // it (not while the page is hidden, where no frame comes).
  const frames = { last: 0, asked: false, waiting: [], busy: false };
  const send = (number) => channel.port2.postMessage(number);
  const frame = () => {
    frames.last = performance.now();
    frames.asked = frames.busy;
    frames.busy = false;
    if (frames.asked) requestAnimationFrame(frame);
    release();
  };
  const askFrame = () => {
    frames.busy = true;
    if (frames.asked) return;
    frames.asked = true;
    requestAnimationFrame(frame);
  };
  // No frame for frameLate: the browser draws none (a page it does not show, though not hidden),
  // and no task waits for one.
  const frameIsDue = () => {
    const since = performance.now() - frames.last;
    return !document.hidden && since >= frameDue && since < frameLate;
  };
  const release = () => {
    const waiting = frames.waiting;
    frames.waiting = [];
    waiting.forEach(send);
  };
  const wait = (number) => {
    if (frames.waiting.length === 0) setTimeout(release, frameLate);
    frames.waiting.push(number);
    askFrame();
  };
  // The frames looked at while tasks come; the first task after a time with none: a frame came
  // at most one ago.
  const watchFrames = () => {
    if (!frames.asked) frames.last = performance.now();
    askFrame();
  };
  const post = (number) => {
    watchFrames();
    send(number);
  };
  document.addEventListener('visibilitychange', () => {
    if (document.hidden) release();
  });
  return {
    now: () => performance.now(),
    later(task, ms = 0) {
      if (ms > 0) return { timeout: setTimeout(task, ms) };
      sent += 1;
      due.set(sent, task);
      post(sent);
      return { message: sent };
    },
    cancel(handle) {
      if (handle.timeout !== undefined) clearTimeout(handle.timeout);
      else due.delete(handle.message);
    },
    /** How many tasks for now have not run yet, those waiting for a frame among them. */
    get pending() {
      return due.size;
    },
    /** Whether a frame is due: a task for now would wait for it. */
    frameDue() {
      watchFrames();
      return frameIsDue();
    },
  };
}

/** A run's tasks, over the page's scheduler: cancel() cancels every one not yet run. */
export class RunScheduler {
  constructor(scheduler) {
    this.scheduler = scheduler;
    this.tasks = new Set();
  }

  now() {
    return this.scheduler.now();
  }

  later(task, ms = 0) {
    const id = this.scheduler.later(() => {
      this.tasks.delete(id);
      task();
    }, ms);
    this.tasks.add(id);
    return id;
  }

  cancel() {
    for (const id of this.tasks) this.scheduler.cancel(id);
    this.tasks.clear();
  }
}

// How long the program runs on reads answered at once, or on writes, before it waits for the next
// task, so that the screen shows what it has done and the page answers its user.
const sliceLength = 20;
// The clock is looked at once every so many reads answered at once: a look costs a browser about
// as much as a short line's own work, and a pasted matrix makes 65,000 of them. A pause comes so
// much later than its time, a fraction of a millisecond.
const readsPerLook = 16;
// The same for the program's statements, which come many to a read: a matrix printed is 130,000.
const writesPerLook = 64;

/** The program's slices of time between two tasks, over a scheduler's clock and tasks. */
export class TimeSlices {
  constructor(scheduler) {
    this.scheduler = scheduler;
    this.start = 0;  // when the slice began
    this.reads = 0;  // reads answered at once since the clock was looked at
    this.writes = 0;  // the same for the statements the program wrote
  }

  /** A slice begins now: a read that waited is answered. */
  begin() {
    this.start = this.scheduler.now();
  }

  /** Whether the slice is over. */
  over() {
    return this.scheduler.now() - this.start >= sliceLength;
  }

  /** After a read answered at once: whether the slice is over, looked at every so many reads. */
  overAfterRead() {
    this.reads += 1;
    if (this.reads < readsPerLook) return false;
    this.reads = 0;
    return this.over();
  }

  /**
   * After a write of so many statements: whether the slice is over, looked at every so many
   * statements.
   */
  overAfterWrite(statements = 1) {
    this.writes += statements;
    if (this.writes < writesPerLook) return false;
    this.writes = 0;
    return this.over();
  }

  /** A promise resolved in a later task, which begins the next slice. */
  pause() {
    return new Promise((resolve) => {
      this.scheduler.later(() => {
        this.begin();
        resolve();
      });
    });
  }
}
