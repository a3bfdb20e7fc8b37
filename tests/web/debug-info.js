#!/usr/bin/env node
// SPDX-License-Identifier: MIT
// A web build with debug information (RelWithDebInfo, Debug): the DWARF in each program's module
// must tell the truth about its code, and the failure report's addresses must name the places
// that DWARF gives for the checks.
//
//   node tests/web/debug-info.js <build dir> <source dir>
//
// LLVM_OBJDUMP and LLVM_DWARFDUMP name the tools (llvm-objdump and llvm-dwarfdump by default),
// REPORT_FIRST_LINE the report's first line (see check-sites.js). For each program:
// - every call of the failure end in its module (llvm-objdump -d), which only io_check makes, is,
//   by the line table (llvm-dwarfdump --lookup), on a source line that calls it: DWARF that a
//   change to the code left behind would put the calls elsewhere;
// - the check's site is where DWARF says the call's statement was called, its innermost place
//   outside console/statements.h and console/console.h (io_check, inlined); the sites of all the
//   calls have addresses of their own, made here as t_check_site makes them (console/console.h)
//   from the file's name and the line;
// - the golden cases of check-sites.js, run on the build, report addresses of those sites.
'use strict';
const { execFileSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { sites: goldenSites, address } = require('./check-sites.js');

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
  const skipName = () => {
    const length = leb();
    at += length;
  };
  const limits = () => {
    const flags = module[at++];
    leb();
    if (flags & 1) leb();
  };
  while (at < module.length) {
    const id = module[at++];
    const size = leb();
    const end = at + size;
    if (id === 2) {
      let functions = 0;
      for (let count = leb(); count > 0; count -= 1) {
        skipName();  // the module's
        skipName();  // the field's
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

/** The offsets in the code of every call of the failure end. */
function checkCalls(file, imports) {
  const text = execFileSync(objdump, ['-d', '--no-show-raw-insn', file],
    { encoding: 'utf8', maxBuffer: 1 << 28 });
  const lines = text.split('\n');
  let ordinal = -1;
  let checkIndex;
  for (const line of lines) {
    if (/^[0-9a-f]+ <.*>:$/.test(line) && !line.includes('<CODE>')) {
      ordinal += 1;
      if (line.endsWith('<console::detail::failure_end(unsigned int)>:')) {
        checkIndex = imports + ordinal;
      }
    }
  }
  if (checkIndex === undefined) {
    throw new Error('no function console::detail::failure_end: no names');
  }
  const calls = [];
  for (const line of lines) {
    const found = /^\s*([0-9a-f]+):\s+call\s+(\d+)$/.exec(line);
    if (found && Number(found[2]) === checkIndex) calls.push(parseInt(found[1], 16));
  }
  return calls;
}

/** A check site's address, as t_check_site makes it of the file's name and the line. */
function siteAddress(name, line) {
  let hash = 2166136261;  // FNV-1a
  for (const byte of Buffer.from(name)) hash = Math.imul(hash ^ byte, 16777619) >>> 0;
  return ((((hash ^ (hash >>> 16)) << 16) | (line & 0xffff)) >>> 0)
    .toString(16).toUpperCase().padStart(8, '0');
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
  const [buildDir, sourceDir] = process.argv.slice(2);
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'debug-info-'));
  let failures = 0;
  const fail = (message) => {
    console.error(message);
    failures += 1;
  };
  try {
    for (const [program, goldenCases] of Object.entries(goldenSites)) {
      const module = wasmModule(buildDir, program);
      const file = path.join(work, `${program}.wasm`);
      fs.writeFileSync(file, module);
      const calls = checkCalls(file, importedFunctions(module));
      if (calls.length === 0) fail(`${program}: no call of the failure end`);
      const sites = new Map();  // address: its place in the source
      for (const offset of calls) {
        const at = `${program}: the failure end's call at 0x${offset.toString(16)}`;
        const found = places(file, offset);
        if (!found) {
          fail(`${at}: no line in DWARF`);
          continue;
        }
        const [{ file: lineFile, line }] = found;
        const text = sourceLine(path.resolve(sourceDir, lineFile), line);
        if (!text?.includes('failure_end(')) {
          fail(`${at}: DWARF puts it on ${lineFile}:${line}, which calls no failure end: ${text}`);
        }
        const place = found.find((where) =>
          !['statements.h', 'console.h'].includes(path.basename(where.file)));
        if (!place) {
          fail(`${at}: DWARF gives no place outside statements.h and console.h`);
          continue;
        }
        const name = path.basename(place.file);
        const where = `${name}:${place.line}`;
        const site = siteAddress(name, place.line);
        if (sites.has(site) && sites.get(site) !== where) {
          fail(`${at}: ${where} and ${sites.get(site)} share the address ${site}`);
        }
        sites.set(site, where);
      }
      console.log(`${program}: ${calls.length} calls of the failure end at ${sites.size} sites, ` +
        'each on a line that calls it, each site with an address of its own');
      for (const goldenCase of goldenCases) {
        const reported = address(buildDir, program, goldenCase, path.join(sourceDir, 'tests/golden'));
        if (sites.has(reported)) {
          console.log(`${program} ${goldenCase}: ${reported}, ${sites.get(reported)}`);
        } else {
          fail(`${program} ${goldenCase}: ${reported}, the address of no check`);
        }
      }
    }
  } finally {
    fs.rmSync(work, { recursive: true, force: true });
  }
  process.exitCode = failures ? 1 : 0;
}

main();
