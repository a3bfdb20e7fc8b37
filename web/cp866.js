// SPDX-License-Identifier: MIT
// CP 866 both ways, the programs' character set: ASCII below 0x80 and the browser's own decoder
// above (Node's decoder, from ICU, swaps a few control bytes that the browser's leaves as ASCII).

export const cp866Characters = String.fromCharCode(...Array(128).keys()) +
  new TextDecoder('ibm866').decode(Uint8Array.from({ length: 128 }, (_, byte) => 0x80 + byte));
// The byte of each UTF-16 code unit; -1 where CP 866 has none.
const cp866Bytes = new Int16Array(0x10000).fill(-1);
for (let byte = 0; byte < 256; byte += 1) cp866Bytes[cp866Characters.charCodeAt(byte)] = byte;
const questionMark = 0x3f;

/**
 * The bytes of a text in CP 866 (a Uint8Array); a character that CP 866 lacks becomes '?'.
 * text[from, to) only, when given: a pasted line is encoded without a copy of it cut out first.
 */
export function cp866Encode(text, from = 0, to = text.length) {
  const bytes = new Uint8Array(to - from);
  const count = cp866EncodeInto(text, from, to, bytes);
  return count === bytes.length ? bytes : bytes.subarray(0, count);
}

/**
 * The same into `bytes` (at least to - from long), from its start: gives how many it took. A
 * pasted line is encoded into one array kept for all of them.
 */
export function cp866EncodeInto(text, from, to, bytes) {
  let count = 0;
  for (let at = from; at < to; at += 1) {
    const unit = text.charCodeAt(at);
    const byte = cp866Bytes[unit];
    bytes[count] = byte >= 0 ? byte : questionMark;
    count += 1;
    // A character outside the 16-bit plane is one '?', not two.
    if (unit >= 0xd800 && unit < 0xdc00 && at + 1 < to) at += 1;
  }
  return count;
}

/** The text of bytes in CP 866 (an array or a Uint8Array). */
export function cp866Decode(bytes) {
  const parts = [];
  for (let at = 0; at < bytes.length; at += 4096) {
    parts.push(String.fromCharCode(...Array.from(bytes.slice(at, at + 4096),
      (byte) => cp866Characters.charCodeAt(byte))));
  }
  return parts.join('');
}
