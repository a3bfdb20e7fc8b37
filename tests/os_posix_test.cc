// SPDX-License-Identifier: MIT
// The POSIX side of the OS seam: the texts that stand for errno values in the failure report.
#include <gtest/gtest.h>

#include <cerrno>
#include <string_view>

#include "console/os.h"

namespace {

TEST(PosixErrorMessage, NamesTheFourMeaningsAndNothingElse) {
  console::os_interface& os = console::native_os(0, nullptr);
  const std::pair<int, std::string_view> cases[] = {
      {ENOENT, "File not found"},
      {ENOTDIR, "Invalid filename"},
      {EMFILE, "Too many open files"},
      {ENFILE, "Too many open files"},
      {EACCES, "File access denied"},
      {EPERM, "File access denied"},
      // The rest are reported by number.
      {0, ""},
      {EIO, ""},
      {EBADF, ""},
      {EISDIR, ""},
      {ENOSPC, ""},
      {EFBIG, ""},
      {EPIPE, ""},
      {100, ""},  // a number the layer also uses for a code of its own
      {-1, ""},
  };
  for (const auto& [error, message] : cases) {
    EXPECT_EQ(os.error_message(error), message) << "errno " << error;
  }
}

}  // namespace
