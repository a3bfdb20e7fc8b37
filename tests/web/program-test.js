#!/usr/bin/env node
// SPDX-License-Identifier: MIT
// web/program.js with palinum of the page's build under Node: every way a run ends without its
// exit reaches the host's failed() with what happened, and nothing of the run after it; a read
// given more bytes than it asked for takes only those it asked for, whether it waited for them
// (read) or was answered at once (readNow).
//
//   node tests/web/program-test.js <build dir>
'use strict';
const assert = require('node:assert/strict');
const fs = require('fs');
const path = require('path');
const test = require('node:test');
const { joinBytes, startProgram } = require('../../web/program.js');

const buildDir = process.argv[2];
const factory = require(path.resolve(buildDir, 'palinum', 'palinum.js'));
const golden = path.join(__dirname, '..', 'golden', 'palinum', 'generated.out');

// Errors thrown while a run resumes after a read reach nobody but this handler (the page has one
// of its own); program.js has told the host of them before. The runner's own handler, which would
// fail the test on them, is put aside while such a run goes.
const quietly = async (body) => {
  const handlers = process.listeners('unhandledRejection');
  process.removeAllListeners('unhandledRejection');
  process.on('unhandledRejection', () => {});
  try {
    return await body();
  } finally {
    process.removeAllListeners('unhandledRejection');
    for (const handler of handlers) process.on('unhandledRejection', handler);
  }
};

/**
 * One run: reads(size, count) gives each read's promise, readsNow(size, count) each read's bytes
 * at once or null (then reads() is asked); the host's calls are recorded.
 */
function run({ reads, readsNow, writeOutput = () => {} }) {
  return new Promise((resolve) => {
    const calls = [];
    let count = 0;
    startProgram(factory, 'palinum.js', {
      stdoutKind: 'character_device',
      read: (size) => reads(size, count++),
      readNow: readsNow && ((size) => readsNow(size, count++)),
      writeOutput(bytes) {
        calls.push('write');
        writeOutput(bytes, calls.length);
      },
      writeError: () => calls.push('report'),
      exit: (code) => {
        calls.push(`exit ${code}`);
        resolve({ calls, error: null });
      },
      failed: (error) => {
        calls.push('failed');
        setTimeout(() => resolve({ calls, error }), 100);
      },
    });
    setTimeout(() => resolve({ calls, error: null }), 5000).unref();
  });
}

const line = (text) => Promise.resolve(Buffer.from(text, 'latin1'));
const cases = [
  ['a read rejected', {
    reads: (size, count) => (count === 0 ? line('1\r\n') : Promise.reject(new Error('no line'))),
  }, 'no line'],
  ['an exception in a call from the module before the first read', {
    reads: () => line('2\r\n\r\n'),
    writeOutput: () => { throw new Error('no screen'); },
  }, 'no screen'],
  ['an exception in a call from the module resumed after a read', {
    reads: (size, count) => line(count === 0 ? '1\r\n' : '5\r\n'),
    writeOutput: (bytes, calls) => {
      if (calls > 2) throw new Error('no screen any more');
    },
  }, 'no screen any more'],
  ['a read that throws', { reads: () => { throw new Error('no input'); } }, 'no input'],
  ['a read answered at once that throws', {
    reads: () => line('1\r\n'),
    readsNow: (size, count) => {
      if (count > 0) throw new Error('no input now');
      return null;
    },
  }, 'no input now'],
];

test('a run that ends without its exit tells the host why, and nothing of it after', async (t) => {
  for (const [name, host, message] of cases) {
    await t.test(name, async () => {
      const { calls, error } = await quietly(() => run(host));
      assert.equal(error?.message, message, `calls ${calls.join(', ')}`);
      assert.deepEqual(calls.slice(calls.indexOf('failed') + 1), [], `calls ${calls.join(', ')}`);
    });
  }
});

// The first read is given a line and 300 more bytes, past the 128 that it asks for: by read(),
// and by readNow().
test('a read given more than it asked for takes what it asked for', async (t) => {
  const bytes = (count) => Buffer.from(count === 0 ? `2\r\n${'A'.repeat(300)}` : '\r\n', 'latin1');
  const overfull = [
    ['waited for', { reads: (size, count) => Promise.resolve(bytes(count)) }],
    ['answered at once', { reads: () => line(''), readsNow: (size, count) => bytes(count) }],
  ];
  for (const [how, host] of overfull) {
    await t.test(how, async () => {
      const output = [];
      const { calls } = await run({ ...host, writeOutput: (written) => output.push(written) });
      assert.equal(calls.at(-1), 'exit 0');
      const written = Buffer.concat(output);
      assert.ok(written.equals(fs.readFileSync(golden)),
        `output ${written.length} bytes, not generated.out's`);
    });
  }
});

// A run stopped from a call of its own, or while its read waits: nothing more of it reaches the
// host, neither a write, a read nor its exit.
test('a run stopped gives the host nothing more', async (t) => {
  const stopped = [
    ['on its first write after a read', 'write'],
    ['while its first read waits', 'read'],
  ];
  for (const [name, at] of stopped) {
    await t.test(name, async () => {
      const calls = [];
      let program = null;
      let stoppedAt = -1;
      const stopOn = (call) => {
        calls.push(call);
        if (call === at && stoppedAt < 0 && (at === 'read' || calls.includes('read'))) {
          stoppedAt = calls.length - 1;
          // The first read comes before startProgram has returned: the stop comes just after.
          if (program) program.stop();
          else setImmediate(() => program.stop());
        }
      };
      program = startProgram(factory, 'palinum.js', {
        stdoutKind: 'character_device',
        read: () => {
          stopOn('read');
          return new Promise((resolve) => { setTimeout(() => resolve(Buffer.from('12\r\n')), 20); });
        },
        readNow: () => {
          calls.push('read now');
          return null;
        },
        writeOutput: () => stopOn('write'),
        writeError: () => calls.push('report'),
        exit: (code) => calls.push(`exit ${code}`),
        failed: () => calls.push('failed'),
      });
      await new Promise((resolve) => { setTimeout(resolve, 200); });
      assert.ok(stoppedAt >= 0, `calls ${calls.join(', ')}`);
      assert.deepEqual(calls.slice(stoppedAt + 1), [], `calls ${calls.join(', ')}`);
    });
  }
});

// After a write to standard output, the program pauses for a task when the host says so, and
// only then.
test('a run pauses after a write when the host asks it to', async (t) => {
  for (const due of [false, true]) {
    await t.test(due ? 'asked' : 'not asked', async () => {
      let pauses = 0;
      const { calls } = await new Promise((resolve) => {
        const calls = [];
        let reads = 0;
        startProgram(factory, 'palinum.js', {
          stdoutKind: 'character_device',
          read: () => Promise.resolve(Buffer.from(reads++ === 0 ? '2\r\n' : '\r\n')),
          writeOutput: () => calls.push('write'),
          writeError: () => {},
          pauseDue: () => due,
          pause: () => {
            pauses += 1;
            return Promise.resolve();
          },
          exit: (code) => {
            calls.push(`exit ${code}`);
            resolve({ calls });
          },
          failed: (error) => resolve({ calls: [...calls, `failed ${error.message}`] }),
        });
      });
      assert.equal(calls.at(-1), 'exit 0');
      if (due) assert.equal(pauses, calls.filter((call) => call === 'write').length);
      else assert.equal(pauses, 0);
    });
  }
});

// A terminal's statements may reach the host together, but every byte of them before the program
// reads (at once or waiting), pauses, reports its failure or ends: at each read the host has the
// question, and the report comes after the last statement. Reads answered at once and reads that
// wait take turns, and every other write asks for a pause, so that each way a read and a pause
// meet is taken.
test('the host has every byte written before each read, the report and the end', async (t) => {
  const goldenDir = path.join(__dirname, '..', 'golden', 'palinum');
  for (const name of ['generated', 'not_a_number_in_entry', 'typed_hex_and_signed']) {
    await t.test(name, async () => {
      const input = fs.readFileSync(path.join(goldenDir, `${name}.in`));
      let at = 0;
      const line = () => {
        const end = input.indexOf(0x0a, at);
        const part = input.subarray(at, end < 0 ? input.length : end + 1);
        at += part.length;
        return part;
      };
      const events = [];
      const output = [];
      const written = () => Buffer.concat(output).toString('latin1');
      const asked = [];
      let reads = 0;
      let writes = 0;
      const taken = () => {
        asked.push(written());
        events.push('read');
        return line();
      };
      await new Promise((resolve) => {
        startProgram(factory, 'palinum.js', {
          stdoutKind: 'character_device',
          read: () => Promise.resolve(taken()),
          readNow: () => (reads++ % 2 === 0 ? taken() : null),
          writeOutput: (bytes) => {
            writes += 1;
            events.push('write');
            output.push(Buffer.from(bytes));
          },
          pauseDue: () => writes % 2 === 0,
          pause: () => {
            events.push('pause');
            return new Promise(setImmediate);
          },
          writeError: () => events.push('report'),
          exit: (code) => {
            events.push(`exit ${code}`);
            resolve();
          },
          failed: (error) => {
            events.push(`failed ${error.message}`);
            resolve();
          },
        });
      });
      assert.ok(Buffer.concat(output).equals(fs.readFileSync(path.join(goldenDir, `${name}.out`))),
        `output ${written().length} bytes, not ${name}.out's`);
      // Every read but the last wait for Enter comes after its question.
      const late = asked.filter((text, index) => !text.endsWith(':') && index < asked.length - 1);
      assert.deepEqual(late.map((text) => JSON.stringify(text.slice(-20))), []);
      const report = events.indexOf('report');
      const failing = fs.existsSync(path.join(goldenDir, `${name}.err`));
      assert.equal(report >= 0, failing, events.join(', '));
      if (failing) assert.equal(events.lastIndexOf('write') < report, true, events.join(', '));
      assert.equal(events.at(-1), `exit ${failing ? 1 : 0}`);
      assert.ok(events.includes('pause'), events.join(', '));
    });
  }
});

// The bytes kept are joined from their parts whole, whether a part is a few bytes or many.
test('parts joined give every byte in order', () => {
  const bytes = (length, from) => Uint8Array.from({ length }, (_, at) => (from + at) % 256);
  const cases = [[], [3], [64], [65], [1, 64, 2], [200, 5, 0, 70, 1]];
  for (const lengths of cases) {
    let from = 1;
    const parts = lengths.map((length) => {
      const part = bytes(length, from);
      from += length;
      return part;
    });
    assert.deepEqual(joinBytes(parts), bytes(from - 1, 1), JSON.stringify(lengths));
  }
});

/** A host that records its calls; `failed` gives the error's message. */
function recordingHost(calls) {
  return {
    stdoutKind: 'character_device',
    read: () => new Promise(() => {}),
    writeOutput: (bytes) => calls.push(`write ${Buffer.from(bytes).toString('latin1')}`),
    writeError: (bytes) => calls.push(`report ${Buffer.from(bytes).toString('latin1')}`),
    exit: (code) => calls.push(`exit ${code}`),
    failed: (error) => calls.push(`failed ${error instanceof Error ? error.message : 'not an Error'}`),
  };
}

// Modules of the test's own, each ending (or not) as a module can: the calls the host gets.
test('every way a module ends reaches the host once, as what happened', async (t) => {
  const text = (value) => Buffer.from(value, 'latin1');
  const exitStatus = Object.assign(new Error('exit'), { name: 'ExitStatus' });
  const cases = [
    ['an exception as the module is made', () => { throw new Error('no memory'); },
      ['failed no memory']],
    ['a module that cannot be made', () => Promise.reject(new Error('no code')),
      ['failed no code']],
    ['something not an Error thrown', () => { throw 'a string'; }, ['failed a string']],
    ['an exception out of main', ({ quit }) => quit(1, new Error('out of main')),
      ['failed out of main']],
    ['main\'s return when a read first waits', ({ consoleHost, quit }) => {
      quit(0, exitStatus);
      consoleHost.writeOutput(text('on'));
    }, ['write on']],
    ['an abort', ({ onAbort }) => onAbort('no stack'), ['failed aborted: no stack']],
    ['an abort, then an exception', ({ onAbort, quit }) => {
      onAbort('first');
      quit(1, new Error('second'));
    }, ['failed aborted: first']],
    ['an exit, then an abort', ({ consoleHost, onAbort }) => {
      consoleHost.writeError(text('report'));
      consoleHost.exit(1);
      onAbort('late');
      consoleHost.writeOutput(text('late'));
    }, ['report report', 'exit 1']],
    ['a read of a module ended', ({ consoleHost, onAbort }) => {
      onAbort('gone');
      consoleHost.writeOutput(text('late'));
      return consoleHost.read(4).then(() => consoleHost.writeOutput(text('read')));
    }, ['failed aborted: gone']],
  ];
  for (const [what, module, expected] of cases) {
    await t.test(what, async () => {
      const calls = [];
      startProgram(module, 'test.js', recordingHost(calls));
      await new Promise(setImmediate);
      assert.deepEqual(calls, expected);
    });
  }
});

test('the module is given its file\'s name and the host\'s kind of standard output', () => {
  let given = null;
  startProgram((module) => { given = module; }, 'oddfirst.js',
    { ...recordingHost([]), stdoutKind: 'file' });
  assert.equal(given.thisProgram, 'oddfirst.js');
  assert.equal(given.consoleHost.stdoutKind, 'file');
});

test('a pause asked of the host with the statements the write holds', () => {
  const cases = [
    ['the host asks for it', (statements) => statements > 5, [true, false], 'none'],
    ['the host has no pauses', undefined, [false, false], 'none'],
    ['the host fails', () => { throw new Error('no clock'); }, [false, false], 'failed no clock'],
  ];
  for (const [what, pauseDue, answers, end] of cases) {
    const calls = [];
    const seen = [];
    let given = null;
    startProgram(({ consoleHost }) => {
      given = [consoleHost.pauseDue(7), consoleHost.pauseDue(3)];
    }, 'test.js', { ...recordingHost(calls),
      pauseDue: pauseDue && ((statements) => {
        seen.push(statements);
        return pauseDue(statements);
      }) });
    assert.deepEqual(given, answers, what);
    if (pauseDue && end === 'none') assert.deepEqual(seen, [7, 3], `${what}: the statements`);
    assert.deepEqual(calls, end === 'none' ? [] : [end], `${what}: the host's calls`);
  }
});

test('every byte written is kept, past a block of 64 KiB, each stream its own', () => {
  let host = null;
  const program = startProgram(({ consoleHost }) => { host = consoleHost; }, 'test.js',
    recordingHost([]));
  const bytes = (length, from) => Uint8Array.from({ length }, (_, at) => (from + at) % 251);
  let written = 0;
  for (const length of [1, 65535, 2, 70000, 3]) {
    host.writeOutput(bytes(length, written));
    written += length;
  }
  host.writeError(bytes(5, 7));
  assert.deepEqual(program.stdout(), bytes(written, 0));
  assert.deepEqual(program.stderr(), bytes(5, 7));
});

test('the page\'s programs: a script it holds, or a failure naming the program', async () => {
  const { loadProgram } = require('../../web/program.js');
  globalThis.testedProgram = () => {};
  assert.equal(await loadProgram('tested'), globalThis.testedProgram);
  await assert.rejects(loadProgram('missing'), { message: 'the page holds no script of missing' });
  globalThis.notAFunctionProgram = {};
  await assert.rejects(loadProgram('notAFunction'));
});
