// SPDX-License-Identifier: MIT
// io_check in the page (Emscripten): a failed check is named by its t_check_site, fixed while
// compiling. WebAssembly code cannot read its own return address, and the engines' stack traces
// that could tell it differ (WebKit's carry no offsets); a value that the compiler writes into
// the call is the same in every engine, with any optimization or debug information.
#include "console/console.h"
#include "console/io_check.h"

namespace console {

void io_check(t_check_site site) {
  if (detail::pending.code != 0) detail::failure_end(site.id);
}

}  // namespace console
