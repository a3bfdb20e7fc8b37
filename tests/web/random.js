// SPDX-License-Identifier: MIT
// The web tests' seeded numbers: a seed that fails replays the same sequence.
'use strict';

/** A generator of numbers from a 32-bit seed (mulberry32): the same seed, the same sequence. */
function random(seed) {
  let state = seed >>> 0;
  const next = () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
  const below = (n) => Math.floor(next() * n);
  const pick = (list) => list[below(list.length)];
  // A choice from [weight, value] pairs.
  const weighted = (table) => {
    let left = next() * table.reduce((sum, [weight]) => sum + weight, 0);
    for (const [weight, value] of table) {
      left -= weight;
      if (left < 0) return value;
    }
    return table[table.length - 1][1];
  };
  return { next, below, pick, weighted, seed: () => Math.floor(next() * 4294967296) };
}

module.exports = { random };
