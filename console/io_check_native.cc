// SPDX-License-Identifier: MIT
// io_check on Linux and Windows: a failed check is named by its call's return address, as an
// offset from the start of the program's image, which the system's os_interface tells. Every
// statement calls io_check from code of its own (see statements.h), so the offset is fixed for a
// build and differs between checks; tests/io-check-sites checks both in the built programs.
#include <cstdint>

#include "console/console.h"
#include "console/io_check.h"

namespace console {

void io_check(t_check_site) {
  if (detail::pending.code == 0) return;
  const auto return_address = reinterpret_cast<std::uintptr_t>(__builtin_return_address(0));
  detail::failure_end(
      static_cast<std::uint32_t>(return_address - detail::running_os().image_base()));
}

}  // namespace console
