# SPDX-License-Identifier: MIT
# web_program(<name>): how Emscripten links a program for the page (web/) and for Node.
#
# The result is one script, <name>.js, with the WebAssembly module inside it as base64
# (SINGLE_FILE): a page opened from disk may not fetch a .wasm beside it. The script defines
# <name>Program(), a function that starts a new instance of the program every time it is called
# (MODULARIZE), so that the page can run it again without loading anything anew. Asyncify lets a
# read wait for the user's line: the program's stack is saved while the page waits and restored
# when the line comes. The program reaches the page only through console/os_web.cc, never through
# Emscripten's own files or streams (FILESYSTEM=0). Its WebAssembly is compiled as the script starts
# (WASM_ASYNC_COMPILATION=0), from the base64 inside it: compiled asynchronously, the script first
# asks fetch() for its data: address, which a Content Security Policy of default-src 'self'
# refuses (and the page would have that refusal reported on every run). Under Node, a rejection
# nothing handled is the host's to handle (NODEJS_CATCH_REJECTION=0): Emscripten's own handler
# would end the process on an error that a host's call threw in a run resumed after a read, which
# the host has been told of already; Node itself ends on one that no handler takes.
#
# The failure report's address names the failed check by its place in the source, fixed while
# compiling (see t_check_site in console/console.h), as on every system: nothing rewrites the
# linked module.
#
find_program(NODE_PROGRAM NAMES node nodejs REQUIRED)
# Debian's emscripten runs its JavaScript optimizer with node and the acorn module of Debian's
# node-acorn; a node from elsewhere finds that module only through NODE_PATH.
set(CMAKE_CXX_LINKER_LAUNCHER "${CMAKE_COMMAND}" -E env "NODE_PATH=/usr/share/nodejs")

function(web_program name)
  set_target_properties(${name} PROPERTIES SUFFIX ".js")
  target_link_options(${name} PRIVATE
    -sASYNCIFY
    -sMODULARIZE
    "-sEXPORT_NAME=${name}Program"
    -sSINGLE_FILE
    -sWASM_ASYNC_COMPILATION=0
    -sENVIRONMENT=web,node
    -sFILESYSTEM=0
    -sNODEJS_CATCH_REJECTION=0)
endfunction()
