// SPDX-License-Identifier: MIT
// What io_check needs of the layer. io_check itself is in one file per kind of platform, chosen
// by console/CMakeLists.txt: io_check_native.cc names a failed check by where it was called from,
// io_check_web.cc, for the page, by its t_check_site.
#pragma once

#include <cstdint>

#include "console/console.h"
#include "console/os.h"

namespace console::detail {

/// The pending failure; code 0 for none.
extern t_failure pending;

/// The system the running program was started on.
t_os& running_os();

/// The failure end: the buffered output, the report naming `check_address`, exit code 1.
[[noreturn, gnu::cold, gnu::noinline]] void failure_end(std::uint32_t check_address);

}  // namespace console::detail
