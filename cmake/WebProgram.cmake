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
# The failure report's address is, as on the other systems, where the failed check was called
# from: here the byte offset in the module of the call of io_check, fixed for a build and
# distinct between checks. WebAssembly code cannot read its return address, and the engines'
# stack traces that tell it differ (WebKit's carry no offsets), so the link's last step,
# mark-check-sites.js, writes each call's offset into the call as its argument (see there).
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
    -sENVIRONMENT=web,node
    -sFILESYSTEM=0)
  # A change to the script links the program again.
  set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS
    "${PROJECT_SOURCE_DIR}/cmake/mark-check-sites.js")
  add_custom_command(TARGET ${name} POST_BUILD
    COMMAND "${NODE_PROGRAM}" "${PROJECT_SOURCE_DIR}/cmake/mark-check-sites.js"
      "$<TARGET_FILE:${name}>"
    VERBATIM)
endfunction()
