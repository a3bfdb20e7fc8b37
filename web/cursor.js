// SPDX-License-Identifier: MIT
// Whether the terminal's cursor blinks. No DOM: Node drives it by table.
import { takesKeys } from './run-states.js';

/**
 * The cursor blinks while the run takes keys, as a console's waits for them; once the program has
 * ended (or failed, or no program runs) it stands still, as nothing waits. It never blinks for a
 * user who asks for reduced motion (prefers-reduced-motion: reduce).
 */
export function cursorBlinks({ state, reducedMotion }) {
  return !reducedMotion && takesKeys(state);
}
