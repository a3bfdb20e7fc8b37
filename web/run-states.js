// SPDX-License-Identifier: MIT
// How a run of a program stands, as one table: each state, the events it takes, and the state
// each leads to. An event that a state does not take changes nothing: an exit reported after a
// failure, a read answered after the run was stopped. No DOM, no clock.
//
//   loading        the program's script is being loaded;
//   running        the program works;
//   waiting        it reads, with nothing to read, after a question (its last text ends in ':');
//   waiting-enter  it reads, with nothing to read, after its results (the Enter that ends it);
//   exited         it has ended with an exit status;
//   failed         it could not be loaded, or an exception or a refused read stopped it;
//   stopped        a new run took its place: nothing of it runs or shows any more.

const ends = { exit: 'exited', error: 'failed', stop: 'stopped' };
export const runStates = {
  loading: { loaded: 'running', 'not-loaded': 'failed', stop: 'stopped' },
  running: { asks: 'waiting', 'asks-enter': 'waiting-enter', ...ends },
  waiting: { answered: 'running', ...ends },
  'waiting-enter': { answered: 'running', ...ends },
  exited: { stop: 'stopped' },
  failed: { stop: 'stopped' },
  stopped: {},
};

/** The state after an event; the same state if it does not take the event. */
export function nextRunState(state, event) {
  return runStates[state][event] ?? state;
}

/** Whether the run takes keys and pastes: until it has ended. */
export function takesKeys(state) {
  return ['loading', 'running', 'waiting', 'waiting-enter'].includes(state);
}
