# SPDX-License-Identifier: MIT
# web_program(<name>): how Emscripten links a program for the page (web/) and for Node.
#
# The result is one script, <name>.js, with the WebAssembly module inside it as base64
# (SINGLE_FILE): a page opened from disk may not fetch a .wasm beside it. The script defines
# <name>Program(), a function that starts a new instance of the program every time it is called
# (MODULARIZE), so that the page can run it again without loading anything anew. Asyncify lets a
# read wait for the user's line: the program's stack is saved while the page waits and restored
# when the line comes. The program reaches the page only through console/os_web.cc, never through
# Emscripten's own files or streams (FILESYSTEM=0).
#
# The failure report's address is __builtin_return_address, as on the other systems. In
# WebAssembly that is read from the engine's stack trace, which names a frame by its byte offset
# in the module; USE_OFFSET_CONVERTER is what Emscripten asks for before it reads one, and it also
# turns the function-relative offsets of other engines into module offsets. A check site thus has
# the offset of its call in the module, fixed for a build and distinct between sites.
#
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
    -sENVIRONMENT=web,node
    -sFILESYSTEM=0
    -sUSE_OFFSET_CONVERTER)
endfunction()
