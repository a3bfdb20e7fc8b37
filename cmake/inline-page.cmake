# SPDX-License-Identifier: MIT
# Makes the page one file: index.html with its stylesheets, its scripts and the programs' scripts
# written into it. A browser that opens a very long address (a link with a large input) can take
# seconds over every file that page then loads; a page that loads none runs at once.
#
#   cmake -DTEMPLATE=<index.html with the markers> -DOUTPUT=<index.html>
#         -DHEAD_SCRIPTS=<a|...> -DSTYLES=<a|b> -DSCRIPTS=<a|b|...>
#         -DPROGRAMS=<name|script|name|script...> -P inline-page.cmake
#
# The template holds the line <!-- head scripts --> where the scripts that run before the rest is
# read go, <!-- styles --> where the stylesheets go, and <!-- scripts --> where the other scripts
# go: each program's first, in an element of its own (id program-<name>) that the browser leaves
# unread (text/plain) until the page runs it, then the others in the order given. A text that
# would end its element early is refused.
cmake_minimum_required(VERSION 3.25)

function(read_inlined file element result)
  file(READ "${file}" text)
  string(TOLOWER "${text}" lowered)
  string(FIND "${lowered}" "</${element}" end)
  string(FIND "${lowered}" "<!--" comment)
  if(NOT end EQUAL -1 OR NOT comment EQUAL -1)
    message(FATAL_ERROR "${file} holds </${element} or <!--, which would end its element early")
  endif()
  set(${result} "${text}" PARENT_SCOPE)
endfunction()

file(READ "${TEMPLATE}" page)
foreach(marker IN ITEMS "<!-- head scripts -->" "<!-- styles -->" "<!-- scripts -->")
  string(FIND "${page}" "${marker}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${TEMPLATE} has no ${marker}")
  endif()
endforeach()

# The files of a |-list, each inlined in an element <open>...</element>, one after another.
function(inline_all files element open result)
  set(inlined "")
  string(REPLACE "|" ";" files "${files}")
  foreach(file IN LISTS files)
    read_inlined("${file}" ${element} text)
    string(APPEND inlined "${open}\n${text}</${element}>\n")
  endforeach()
  set(${result} "${inlined}" PARENT_SCOPE)
endfunction()

inline_all("${STYLES}" style "<style>" styles)
inline_all("${HEAD_SCRIPTS}" script "<script>" head_scripts)

set(scripts "")
string(REPLACE "|" ";" programs "${PROGRAMS}")
list(LENGTH programs count)
math(EXPR last "${count} - 1")
foreach(index RANGE 0 ${last} 2)
  math(EXPR next "${index} + 1")
  list(GET programs ${index} name)
  list(GET programs ${next} file)
  inline_all("${file}" script "<script type=\"text/plain\" id=\"program-${name}\">" program)
  string(APPEND scripts "${program}")
endforeach()
inline_all("${SCRIPTS}" script "<script>" others)
string(APPEND scripts "${others}")

string(REPLACE "<!-- head scripts -->\n" "${head_scripts}" page "${page}")
string(REPLACE "<!-- styles -->\n" "${styles}" page "${page}")
string(REPLACE "<!-- scripts -->\n" "${scripts}" page "${page}")
file(WRITE "${OUTPUT}.part" "${page}")
file(RENAME "${OUTPUT}.part" "${OUTPUT}")
