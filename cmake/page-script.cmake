# SPDX-License-Identifier: MIT
# Writes the page's one script, page.js: each program's script as Emscripten links it, which
# defines the program's factory (<name>Program) and runs nothing more, then the bundle of our
# modules, which starts the page. A browser with a very long address (a large link) spends a
# quarter of a second and more over every file a page loads: the page loads this one alone.
#
#   cmake -DOUTPUT=<page.js> -DBUNDLE=<bundle.js> -DPROGRAMS=<name|script|name|script...>
#         -P page-script.cmake
#
# Each program's script follows a line of its own, "// The program <name>: <name>.js", and the
# bundle the line "// The page's modules", so that a test finds each part as it was written.
cmake_minimum_required(VERSION 3.25)

set(script "")
string(REPLACE "|" ";" programs "${PROGRAMS}")
list(LENGTH programs count)
math(EXPR last "${count} - 1")
foreach(index RANGE 0 ${last} 2)
  math(EXPR next "${index} + 1")
  list(GET programs ${index} name)
  list(GET programs ${next} file)
  file(READ "${file}" text)
  string(APPEND script "// The program ${name}: ${name}.js\n${text}\n")
endforeach()
file(READ "${BUNDLE}" bundle)
string(APPEND script "// The page's modules\n${bundle}")
file(WRITE "${OUTPUT}.part" "${script}")
file(RENAME "${OUTPUT}.part" "${OUTPUT}")
