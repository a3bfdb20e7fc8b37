#!/usr/bin/env node
// SPDX-License-Identifier: MIT
// A web build with debug information (RelWithDebInfo, Debug): the DWARF in each program's module
// must tell the truth about its code, and each check's site, the failure report's address, must
// name the place that DWARF gives for the check.
//
//   node tests/web/debug-info.js <build dir> <source dir> <program>...
//
// LLVM_OBJDUMP and LLVM_DWARFDUMP name the tools (llvm-objdump and llvm-dwarfdump by default).
// For every call of io_check in the module (llvm-objdump -d):
// - the line table puts the call on a source line that calls io_check: DWARF that a change to the
//   code left behind would put it elsewhere;
// - the constant passed to it, the check's site (t_check_site in console/console.h), has in its
//   lower four hexadecimal digits the line of the statement's call, the place that DWARF gives
//   for the call outside console/statements.h (llvm-dwarfdump --lookup), and in its upper four
//   the same for every call from one file and different ones for different files;
// - calls from different places pass different sites.
'use strict';
const { execFileSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');

const objdump = process.env.LLVM_OBJDUMP || 'llvm-objdump';
const dwarfdump = process.env.LLVM_DWARFDUMP || 'llvm-dwarfdump';

/** The program's WebAssembly module, as base64 in its script (SINGLE_FILE). */
function wasmModule(buildDir, program) {
  const script = fs.readFileSync(path.join(buildDir, program, `${program}.js`), 'utf8');
  const found = /data:application\/octet-stream;base64,([A-Za-z0-9+/=]+)/.exec(script);
  if (!found) throw new Error(`${program}.js holds no module`);
  return Buffer.from(found[1], 'base64');
}

/**
 * How many of the module's functions are imported: a call names a function by its index, in
 * which the imports come first, and the disassembly numbers only the module's own.
 */
function importedFunctions(module) {
  let at = 8;  // after the magic number and the version
  const leb = () => {
    let value = 0;
    for (let shift = 0; ; shift += 7) {
      const byte = module[at++];
      value += (byte & 0x7f) * 2 ** shift;
      if (!(byte & 0x80)) return value;
    }
  };
  const limits = () => {
    const flags = module[at++];
    leb();
    if (flags & 1) leb();
  };
  while (at < module.length) {
    const id = module[at++];
    const end = leb() + at;
    if (id === 2) {
      let functions = 0;
      for (let count = leb(); count > 0; count -= 1) {
        at += leb();  // the module's name
        at += leb();  // the field's
        const kind = module[at++];
        if (kind === 0) {
          functions += 1;
          leb();
        } else if (kind === 1) {
          at += 1;
          limits();
        } else if (kind === 2) {
          limits();
        } else if (kind === 3) {
          at += 2;
        } else if (kind === 4) {
          at += 1;
          leb();
        } else {
          throw new Error(`an import of kind ${kind}`);
        }
      }
      return functions;
    }
    at = end;
  }
  return 0;
}

/** Every call of io_check: its offset in the code, and the constant pushed right before it. */
function checkCalls(file, imports) {
  const text = execFileSync(objdump, ['-d', '--no-show-raw-insn', file],
    { encoding: 'utf8', maxBuffer: 1 << 28 });
  const lines = text.split('\n');
  let ordinal = -1;
  let checkIndex;
  for (const line of lines) {
    if (/^[0-9a-f]+ <.*>:$/.test(line) && !line.includes('<CODE>')) {
      ordinal += 1;
      if (/<console::io_check\(console::t_check_site\)>:$/.test(line)) checkIndex = imports + ordinal;
    }
  }
  if (checkIndex === undefined) throw new Error('no function console::io_check: no names');
  const calls = [];
  let previous = null;
  for (const line of lines) {
    const found = /^\s*([0-9a-f]+):\s+(\S+)\s*(\S*)/.exec(line);
    if (!found) continue;
    const [, offset, instruction, operand] = found;
    if (instruction === 'call' && Number(operand) === checkIndex) {
      calls.push({ offset: parseInt(offset, 16),
        site: previous?.instruction === 'i32.const' ? Number(previous.operand) >>> 0 : undefined });
    }
    previous = { instruction, operand };
  }
  return calls;
}

/**
 * The places that DWARF gives for a code offset, innermost first: the line table's, then where
 * each inlined function was called from.
 */
function places(file, offset) {
  const text = execFileSync(dwarfdump, [`--lookup=0x${offset.toString(16)}`, '-p', file],
    { encoding: 'utf8', maxBuffer: 1 << 26 });
  const found = [];
  const calls = [...text.matchAll(/DW_AT_call_file\s+\("([^"]*)"\)\s+DW_AT_call_line\s+\((\d+)\)/g)];
  for (const [, callFile, callLine] of calls.reverse()) found.push({ file: callFile, line: Number(callLine) });
  const line = /Line info: file '([^']*)', line (\d+)/.exec(text);
  if (!line) return null;
  found.unshift({ file: line[1], line: Number(line[2]) });
  return found;
}

/** The source line `line` of `file` (1 for the first); undefined if there is none. */
function sourceLine(file, line) {
  try {
    return fs.readFileSync(file, 'utf8').split('\n')[line - 1];
  } catch {
    return undefined;
  }
}

function main() {
  const [buildDir, sourceDir, ...programs] = process.argv.slice(2);
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'debug-info-'));
  let failures = 0;
  const fail = (message) => {
    console.error(message);
    failures += 1;
  };
  try {
    for (const program of programs) {
      const module = wasmModule(buildDir, program);
      const file = path.join(work, `${program}.wasm`);
      fs.writeFileSync(file, module);
      const calls = checkCalls(file, importedFunctions(module));
      if (calls.length === 0) fail(`${program}: no call of io_check`);
      const fileParts = new Map();  // a source file's name: the upper half of its sites
      const sites = new Map();  // a site: the place it was found at first
      for (const { offset, site } of calls) {
        const at = `${program}: the call at 0x${offset.toString(16)}`;
        const found = places(file, offset);
        if (!found) {
          fail(`${at}: no line in DWARF`);
          continue;
        }
        const text = sourceLine(path.resolve(sourceDir, found[0].file), found[0].line);
        if (!text?.includes('io_check(')) {
          fail(`${at}: DWARF puts it on ${found[0].file}:${found[0].line}, which calls no ` +
            `io_check: ${text}`);
        }
        const place = found.find((where) => path.basename(where.file) !== 'statements.h');
        if (site === undefined || !place) {
          fail(`${at}: ${site === undefined ? 'no constant before it' : 'no place outside statements.h'}`);
          continue;
        }
        const name = path.basename(place.file);
        const where = `${name}:${place.line}`;
        if ((site & 0xffff) !== place.line) {
          fail(`${at}: site ${site.toString(16)}, but DWARF says ${where}`);
        }
        const part = site >>> 16;
        if (!fileParts.has(name)) fileParts.set(name, part);
        if (fileParts.get(name) !== part) fail(`${at}: ${name} with two file parts`);
        if (sites.has(site) && sites.get(site) !== where) {
          fail(`${at}: ${where} has the site of ${sites.get(site)}`);
        }
        sites.set(site, where);
      }
      const parts = [...fileParts.values()];
      if (new Set(parts).size !== parts.length) fail(`${program}: two files share a file part`);
      console.log(`${program}: ${calls.length} calls of io_check, ${sites.size} sites in ` +
        `${fileParts.size} files, as DWARF tells`);
    }
  } finally {
    fs.rmSync(work, { recursive: true, force: true });
  }
  process.exitCode = failures ? 1 : 0;
}

main();
