// SPDX-License-Identifier: MIT
// Starting and ending a program: the launcher's side of console/os_web.cc, shared by the page and
// by the Node runner of the tests (tests/web/run-program.js). A program is the factory that its
// script defines (palinumProgram for palinum's); every call starts a new instance.

/**
 * Starts one run of a program.
 *
 * host.stdoutKind  'character_device' (a terminal: written at the end of every statement, the
 *                  statements' bytes gathered in the module and handed together before the
 *                  program reads, pauses, reports or ends, or once 64 statements or 64 KiB have
 *                  come) or 'file' (written in 128-byte blocks);
 * host.read(size)  a promise of the next bytes of standard input, at most size of them (a
 *                  Uint8Array), an empty one at the end of the input;
 * host.readNow(size)  optional: the same bytes at once when the host has them and the program may
 *                  go on without a pause, null otherwise (then read() is asked); a read answered
 *                  at once spares the module the suspension of a read that waits;
 * host.writeOutput(bytes), host.writeError(bytes)  standard output and standard error;
 * host.pauseDue(statements)  optional: after a write to standard output of so many statements,
 *                  whether the program should pause for a task, so that the page draws and takes
 *                  keys between its writes;
 * host.pause()     then: a promise that resolves when it may go on;
 * host.exit(code)  the run has ended with exit code 0 or 1; nothing of it runs after this.
 * host.failed(error)  the run has ended without its exit: an exception in the module or in one of
 *                  these calls (the error), a read rejected; nothing of it reaches the host after.
 *
 * Every byte written is also kept: the result's stdout() and stderr() give all of it so far; its
 * fail(error) ends the run as failed, for an error caught elsewhere (the page's own handler of
 * exceptions that nothing caught: those thrown in a run resumed after a read); its stop() ends it
 * without a word to the host: no read of it is answered and nothing of it reaches the host after.
 */
export function startProgram(factory, programFile, host) {
  const output = { stdout: new ByteStore(), stderr: new ByteStore() };
  let over = false;
  const fail = (error) => {
    if (over) return;
    over = true;
    host.failed(error instanceof Error ? error : new Error(String(error)));
  };
  const never = new Promise(() => {});
  // A call to the host that throws ends the run; the error goes on, so that the module stops.
  const guarded = (call) => (...args) => {
    if (over) return;
    try {
      call(...args);
    } catch (error) {
      fail(error);
      throw error;
    }
  };
  // A call that the host answers at once: one that throws ends the run and answers `otherwise`.
  // One argument at most: a read or a write of the program's makes each call.
  const answered = (call, otherwise) => (argument) => {
    if (over) return otherwise;
    try {
      return call(argument);
    } catch (error) {
      fail(error);
      return otherwise;
    }
  };
  // A call that the module waits for: what the host's promise gives, or, once the run was stopped
  // or ended, or when the call throws or its promise is rejected (which ends the run), nothing
  // ever.
  const awaited = (call) => (argument) => {
    if (over) return never;
    try {
      return call(argument).then((value) => (over ? never : value), (error) => {
        fail(error);
        return never;
      });
    } catch (error) {
      fail(error);
      return never;
    }
  };
  const consoleHost = {
    stdoutKind: host.stdoutKind,
    read: awaited((size) => host.read(size)),
    // A read answered at once, with no suspension of the module: null sends it to read().
    readNow: answered((size) => (host.readNow ? host.readNow(size) : null), null),
    writeOutput: guarded((bytes) => {
      output.stdout.add(bytes);
      host.writeOutput(bytes);
    }),
    // True when the program should pause (see host.pauseDue); pause() is its promise.
    pauseDue: answered((statements) => host.pauseDue?.(statements) === true, false),
    pause: awaited(() => host.pause()),
    writeError: guarded((bytes) => {
      output.stderr.add(bytes);
      host.writeError(bytes);
    }),
    exit: guarded((code) => {
      over = true;
      host.exit(code);
    }),
  };
  try {
    Promise.resolve(factory({
      thisProgram: programFile,
      consoleHost,
      // Emscripten's own messages (none are expected) go to the developer's console, never to
      // the program's streams.
      print: (text) => console.log(text),
      printErr: (text) => console.error(text),
      // An exception out of main, and Emscripten's abort; main's return when a read first waits
      // (ExitStatus) is no end of the run.
      quit: (status, error) => {
        if (!(error && error.name === 'ExitStatus')) fail(error);
      },
      onAbort: (what) => fail(new Error(`aborted: ${what}`)),
    })).catch(fail);
  } catch (error) {
    fail(error);
  }
  return {
    stdout: () => output.stdout.all(),
    stderr: () => output.stderr.all(),
    fail,
    stop: () => { over = true; },
  };
}

/**
 * The factory of a program of the page, as a promise. The page's script holds each program's
 * script, run with it, which defines <name>Program (see cmake/page-script.cmake): a run loads
 * nothing.
 */
export function loadProgram(name) {
  const factory = `${name}Program`;
  return typeof globalThis[factory] === 'function' ? Promise.resolve(globalThis[factory]) :
    Promise.reject(new Error(`the page holds no script of ${name}`));
}

/**
 * Bytes kept in blocks of 64 KiB: a long run writes hundreds of thousands of statements, and an
 * array kept for each weighs on the garbage collector for as long as the run is on the page.
 */
class ByteStore {
  constructor() {
    this.blocks = [];  // the blocks filled
    this.block = new Uint8Array(65536);
    this.used = 0;  // the bytes of this.block in use
  }

  add(bytes) {
    // Many statements at once fill the block by set(); a write of a few bytes a byte at a time,
    // for which set() and subarray() cost more.
    let at = 0;
    while (bytes.length - at > 64) {
      this.makeRoom();
      const count = Math.min(bytes.length - at, this.block.length - this.used);
      this.block.set(bytes.subarray(at, at + count), this.used);
      this.used += count;
      at += count;
    }
    for (; at < bytes.length; at += 1) {
      this.makeRoom();
      this.block[this.used] = bytes[at];
      this.used += 1;
    }
  }

  /** A new block once this one is full. */
  makeRoom() {
    if (this.used < this.block.length) return;
    this.blocks.push(this.block);
    this.block = new Uint8Array(this.block.length);
    this.used = 0;
  }

  /** All the bytes kept, in one array. */
  all() {
    return joinBytes([...this.blocks, this.block.subarray(0, this.used)]);
  }
}

export function joinBytes(parts) {
  const all = new Uint8Array(parts.reduce((sum, part) => sum + part.length, 0));
  let at = 0;
  for (const part of parts) {
    // set() costs more than a loop for the few bytes of most statements.
    if (part.length > 64) {
      all.set(part, at);
    } else {
      for (let index = 0; index < part.length; index += 1) all[at + index] = part[index];
    }
    at += part.length;
  }
  return all;
}
