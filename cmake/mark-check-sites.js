#!/usr/bin/env node
// SPDX-License-Identifier: MIT
// The last step of linking a program for the page (see WebProgram.cmake): every call of io_check in
// its WebAssembly module becomes a call of io_check_at with the call's own offset in the module as
// its argument, the address of the check that the failure report names. WebAssembly code cannot
// read its own return address, and the engines' stack traces that could tell it differ (WebKit's
// has no offsets at all); an argument written into the code is the same in every engine.
//
//   node cmake/mark-check-sites.js <program>.js
//
// The module is the base64 inside the script (SINGLE_FILE); it is replaced in place. The two
// functions are found by their exports, console_io_check and console_io_check_at, under the
// short names that the script gives them (Module["_console_io_check"]=Module["asm"]["l"]). Each
// call
//   call io_check                        (0x10, function index)
// becomes
//   i32.const <offset>; call io_check_at (0x41, a 5-byte LEB128; 0x10, function index)
// where <offset> is the byte offset in the final module of that new call instruction. The
// constant is always 5 bytes long, so the layout is known before the offsets are written.
'use strict';
const fs = require('fs');

const [scriptPath] = process.argv.slice(2);
if (!scriptPath) {
  console.error('usage: mark-check-sites.js <program>.js');
  process.exit(2);
}

class Reader {
  constructor(bytes, at = 0) {
    this.bytes = bytes;
    this.at = at;
  }

  byte() {
    if (this.at >= this.bytes.length) throw new Error('the module ends too early');
    return this.bytes[this.at++];
  }

  // LEB128, unsigned or signed alike: only its length matters here, or a small unsigned value.
  leb() {
    let value = 0;
    let shift = 0;
    for (;;) {
      const byte = this.byte();
      if (shift < 28) value += (byte & 0x7f) * 2 ** shift;
      shift += 7;
      if (!(byte & 0x80)) return value;
    }
  }

  skip(count) {
    this.at += count;
  }

  name() {
    const length = this.leb();
    const text = Buffer.from(this.bytes.subarray(this.at, this.at + length)).toString('utf8');
    this.skip(length);
    return text;
  }
}

function leb(value) {
  const out = [];
  do {
    let byte = value & 0x7f;
    value = Math.floor(value / 128);
    if (value) byte |= 0x80;
    out.push(byte);
  } while (value);
  return out;
}

// A signed LEB128 of exactly 5 bytes, for a value below 2^31.
function leb5(value) {
  return [0, 7, 14, 21].map((shift) => ((value >>> shift) & 0x7f) | 0x80).concat(value >>> 28);
}

// Steps over one instruction's immediates, the opcode already read. Every opcode the module may
// hold is named; any other stops the link, rather than a call being missed.
function skipImmediates(code, opcode) {
  if (opcode === 0x02 || opcode === 0x03 || opcode === 0x04) {
    const type = code.bytes[code.at];
    if (type === 0x40 || (type >= 0x7b && type <= 0x7f) || type === 0x70 || type === 0x6f) {
      code.skip(1);
    } else {
      code.leb();  // a type index
    }
  } else if ([0x0c, 0x0d, 0x10, 0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0xd2].includes(opcode)) {
    code.leb();
  } else if (opcode === 0x0e) {
    const count = code.leb();
    for (let i = 0; i <= count; i += 1) code.leb();
  } else if (opcode === 0x11) {
    code.leb();
    code.leb();
  } else if (opcode === 0x1c) {
    const count = code.leb();
    code.skip(count);
  } else if (opcode >= 0x28 && opcode <= 0x3e) {
    const align = code.leb();
    if (align & 0x40) code.leb();  // a memory index
    code.leb();
  } else if (opcode === 0x3f || opcode === 0x40 || opcode === 0xd0) {
    code.skip(1);
  } else if (opcode === 0x41 || opcode === 0x42) {
    code.leb();
  } else if (opcode === 0x43) {
    code.skip(4);
  } else if (opcode === 0x44) {
    code.skip(8);
  } else if (opcode === 0xfc) {
    skipPrefixed(code, code.leb());
  } else if (!(opcode <= 0x01 || opcode === 0x05 || opcode === 0x0b || opcode === 0x0f ||
               opcode === 0x1a || opcode === 0x1b || (opcode >= 0x45 && opcode <= 0xc4) ||
               opcode === 0xd1)) {
    throw new Error(`opcode 0x${opcode.toString(16)} at ${code.at - 1} is not known here`);
  }
}

function skipPrefixed(code, subOpcode) {
  const immediates = {
    8: 2, 9: 1, 10: 2, 11: 1, 12: 2, 13: 1, 14: 2, 15: 1, 16: 1, 17: 1,
  }[subOpcode] ?? (subOpcode <= 7 ? 0 : null);
  if (immediates === null) throw new Error(`opcode 0xfc ${subOpcode} is not known here`);
  for (let i = 0; i < immediates; i += 1) code.leb();
}

function sections(module) {
  const reader = new Reader(module, 8);
  const found = [];
  while (reader.at < module.length) {
    const start = reader.at;
    const id = reader.byte();
    const size = reader.leb();
    found.push({ id, start, content: reader.at, end: reader.at + size });
    reader.skip(size);
  }
  return found;
}

function functionIndex(module, all, wanted) {
  let imported = 0;
  const imports = all.find((section) => section.id === 2);
  if (imports) {
    const reader = new Reader(module, imports.content);
    for (let count = reader.leb(); count > 0; count -= 1) {
      reader.name();
      reader.name();
      const kind = reader.byte();
      if (kind === 0) {
        imported += 1;
        reader.leb();
      } else if (kind === 1) {  // table: reference type, limits
        reader.skip(1);
        if (reader.byte() & 1) reader.leb();
        reader.leb();
      } else if (kind === 2) {  // memory: limits
        if (reader.byte() & 1) reader.leb();
        reader.leb();
      } else {  // global: value type, mutability
        reader.skip(2);
      }
    }
  }
  const exports = all.find((section) => section.id === 7);
  const reader = new Reader(module, exports.content);
  for (let count = reader.leb(); count > 0; count -= 1) {
    const name = reader.name();
    const kind = reader.byte();
    const index = reader.leb();
    if (name === wanted && kind === 0) return { index, imported };
  }
  throw new Error(`the module exports no function ${wanted}`);
}

// The module's name for an export of the program, as the script's glue code calls it.
function exportName(script, name) {
  const found = new RegExp(`Module\\["_${name}"\\]=Module\\["asm"\\]\\["(\\w+)"\\]`).exec(script);
  return found ? found[1] : name;
}

function markSites(module, script) {
  const all = sections(module);
  const check = functionIndex(module, all, exportName(script, 'console_io_check'));
  const checkAt = functionIndex(module, all, exportName(script, 'console_io_check_at')).index;
  const codeSection = all.find((section) => section.id === 10);
  const reader = new Reader(module, codeSection.content);

  // The new code section's content as parts, and where each offset constant starts in it.
  const parts = [Buffer.from(leb(reader.leb()))];
  let length = parts[0].length;
  const sites = [];
  for (let index = check.imported; reader.at < codeSection.end; index += 1) {
    const end = reader.leb() + reader.at;
    const body = [];
    let bodyLength = 0;
    const bodySites = [];
    const code = new Reader(module, reader.at);
    for (let groups = code.leb(); groups > 0; groups -= 1) {
      code.leb();
      code.byte();
    }
    let copied = reader.at;
    while (code.at < end) {
      const opcode = code.byte();
      const start = code.at - 1;
      skipImmediates(code, opcode);
      if (opcode === 0x10 && index !== check.index &&
          new Reader(module, start + 1).leb() === check.index) {
        const call = Buffer.from([0x41, ...leb5(0), 0x10, ...leb(checkAt)]);
        body.push(module.subarray(copied, start), call);
        bodySites.push(bodyLength + start - copied + 1);
        bodyLength += start - copied + call.length;
        copied = code.at;
      }
    }
    body.push(module.subarray(copied, end));
    bodyLength += end - copied;
    const size = Buffer.from(leb(bodyLength));
    for (const at of bodySites) sites.push(length + size.length + at);
    parts.push(size, ...body);
    length += size.length + bodyLength;
    reader.at = end;
  }
  const content = Buffer.concat(parts);
  const size = Buffer.from(leb(content.length));
  const contentStart = codeSection.start + 1 + size.length;
  for (const at of sites) {
    // The offset of the call that follows the 5-byte constant.
    content.set(leb5(contentStart + at + 5), at);
  }
  const marked = Buffer.concat([
    module.subarray(0, codeSection.start), Buffer.from([10]), size, content,
    module.subarray(codeSection.end),
  ]);
  return { marked, count: sites.length };
}

const script = fs.readFileSync(scriptPath, 'utf8');
const embedded = /(data:application\/octet-stream;base64,)([A-Za-z0-9+/=]+)/g;
const modules = [...script.matchAll(embedded)];
if (modules.length !== 1) throw new Error(`${scriptPath}: ${modules.length} modules, not one`);
const { marked, count } = markSites(Buffer.from(modules[0][2], 'base64'), script);
if (count === 0) throw new Error(`${scriptPath}: no call of io_check`);
fs.writeFileSync(scriptPath,
  script.replace(embedded, (_, prefix) => prefix + marked.toString('base64')));
