// SPDX-License-Identifier: MIT
// One run of a program on the page's terminal, as one object: its line input, its program, its
// writes to the screen and its tasks. Stopping it stops everything it started: no key or paste is
// taken, no read answered, no byte of it reaches the screen, no task of it runs, and the program,
// its read never answered, does no more. The terminal, the program's loader and the scheduler are
// passed in, so that Node runs it against xterm.js's headless terminal (tests/web/generated-test.js).
import { LineInput } from './line-input.js';
import { startProgram } from './program.js';
import { takesKeys, nextRunState } from './run-states.js';
import { RunScheduler } from './scheduler.js';
import { ScreenWriter } from './screen-writer.js';
import { screenBehind } from './terminal-screen.js';

export class Run {
  /**
   * name        the program's name;
   * replay      the link's input, typed ahead before the program first reads;
   * load(name)  a promise of the program's factory (program.js);
   * terminalScreen  the terminal's TerminalScreen;
   * scheduler   { now(), later(task, ms), cancel(id) }, the page's clock and tasks;
   * width       the terminal's width in columns;
   * changed(run, event, detail)  the run's state changed (run.state), on an event of
   *             run-states.js: the exit code, or the error's message;
   * inputChanged(run)  the input given so far (run.typed()) has changed;
   * trace       passed to the line input (for the tests).
   */
  constructor({ name, replay = '', load, terminalScreen, scheduler, width = 80, changed = () => {},
    inputChanged = () => {}, trace }) {
    this.name = name;
    this.replayed = replay;
    this.load = load;
    this.terminalScreen = terminalScreen;
    this.scheduler = new RunScheduler(scheduler);
    this.writer = new ScreenWriter(terminalScreen, this.scheduler);
    this.onChanged = changed;
    this.state = 'loading';
    this.program = null;
    this.lastShown = 0;  // the last byte the program wrote
    this.input = new LineInput({
      echo: (text) => this.writer.put(text),
      scheduler: this.scheduler,
      width,
      // The programs ask with a colon at the end of the question; a read after anything else is
      // the wait for Enter that ends every program.
      waiting: (isWaiting) => {
        this.event(isWaiting ? (this.lastShown === 0x3a ? 'asks' : 'asks-enter') : 'answered');
      },
      inputChanged: () => inputChanged(this),
      mode: (overwrite) => this.terminalScreen.cursor(overwrite),
      trace,
    });
  }

  /** Starts the run on a clean screen; a promise of its program's start. */
  async start() {
    this.terminalScreen.reset();
    this.terminalScreen.cursor(false);
    this.onChanged(this, 'start');
    this.input.replay(this.replayed);
    let factory;
    try {
      factory = await this.load(this.name);
    } catch (error) {
      this.event('not-loaded', error.message);
      return;
    }
    if (this.state === 'stopped') return;
    this.event('loaded');
    const show = (bytes) => this.show(bytes);
    this.program = startProgram(factory, `${this.name}.js`, {
      stdoutKind: 'character_device',
      // The program reads on only while the screen is at most screenBehind characters behind:
      // it writes far faster than the terminal shows, and would leave it seconds behind.
      read: (size) => this.terminalScreen.caughtUp(screenBehind).then(() => this.input.read(size)),
      readNow: (size) => (this.terminalScreen.within(screenBehind) ? this.input.readNow(size) : null),
      writeOutput: show,
      writeError: show,
      pauseDue: (statements) => this.input.pauseDue(statements),
      pause: () => this.input.pause(),
      exit: (code) => this.event('exit', code),
      failed: (error) => this.event('error', error.message),
    });
  }

  event(name, detail) {
    const state = nextRunState(this.state, name);
    if (state === this.state) return;
    this.state = state;
    // A run that has ended takes no more keys, nor the rest of a paste.
    if (!takesKeys(state)) this.input.stop();
    this.onChanged(this, name, detail);
  }

  get takesKeys() {
    return takesKeys(this.state);
  }

  /** The program's bytes, on the screen before the line being edited. */
  show(bytes) {
    if (bytes.length === 0) return;
    this.lastShown = bytes[bytes.length - 1];
    // The echoes by index: a destructuring costs more than the rest for a statement's bytes.
    const around = this.input.outputAround(bytes);
    this.writer.put(around[0]);
    this.writer.put(bytes);
    this.writer.put(around[1]);
  }

  keys(data) {
    if (this.takesKeys) this.input.keys(data);
  }

  paste(text) {
    if (this.takesKeys) this.input.paste(text);
  }

  /**
   * The terminal's new width: the prompt and the line being edited drawn again at it, also when
   * the run has ended (the terminal rewraps every row but the cursor's logical line, which it
   * leaves to the program).
   */
  resize(columns) {
    const [before, after] = this.input.resize(columns);
    this.writer.put(before);
    this.writer.resize(columns);
    this.writer.put(after);
  }

  /** Ends the run as failed, for an error caught elsewhere (see program.js). */
  fail(error) {
    if (this.program && this.takesKeys) this.program.fail(error);
  }

  /** Stops the run and everything it started (see above). */
  stop() {
    this.event('stop');
    this.scheduler.cancel();
    this.writer.stop();
    this.input.stop();
    if (this.program) this.program.stop();
  }

  /** The bytes of standard output or error so far ('stdout', 'stderr'); none before the start. */
  written(which) {
    return this.program ? this.program[which]() : new Uint8Array(0);
  }

  typed() {
    return this.input.typed();
  }

  typedLength() {
    return this.input.typedLength();
  }
}
