// SPDX-License-Identifier: MIT
// The POSIX side of the OS seam: the report's texts for the four meanings that have one, each for
// the error number that this system gives when the meaning arises, and none for another error.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "console/os.h"

extern char** environ;  // NOLINT: the C library's

namespace {

// The error number of a call that must fail; 0 if it did not.
int error_of(int result) { return result < 0 ? errno : 0; }

// An error number that only running out of file descriptors gives: the soft limit lowered
// under what is open already, then raised again.
int too_many_open_files() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
  rlimit low = limit;
  low.rlim_cur = 8;
  if (setrlimit(RLIMIT_NOFILE, &low) != 0) return 0;
  std::vector<int> opened;
  int error = 0;
  while (error == 0 && opened.size() < 16) {
    const int fd = dup(STDERR_FILENO);
    if (fd < 0)
      error = errno;
    else
      opened.push_back(fd);
  }
  for (const int fd : opened) close(fd);
  setrlimit(RLIMIT_NOFILE, &limit);
  return error;
}

TEST(PosixErrorMessage, NamesTheErrorsThatTheSystemGivesForTheFourMeanings) {
  console::t_os& os = console::native_os(0, nullptr);
  char dir_template[] = "/tmp/os_posix_test.XXXXXX";
  ASSERT_NE(mkdtemp(dir_template), nullptr);
  const std::string dir = dir_template;
  const std::string file = dir + "/file";  // not executable, for anyone, root included
  const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
  ASSERT_GE(fd, 0);
  close(fd);
  char* no_arguments[] = {nullptr};

  const struct {
    const char* meaning;
    int error;
    std::string_view message;
  } cases[] = {
      {"a file that is not there", error_of(open((dir + "/missing").c_str(), O_RDONLY)),
       "File not found"},
      {"a file as a directory", error_of(open((file + "/name").c_str(), O_RDONLY)),
       "Invalid filename"},
      {"more files than the limit", too_many_open_files(), "Too many open files"},
      {"a file run without leave", error_of(execve(file.c_str(), no_arguments, environ)),
       "File access denied"},
      {"a directory linked", error_of(link(dir.c_str(), (dir + "/link").c_str())),
       "File access denied"},
      // Reported by number.
      {"a descriptor that is not open",
       [] {
         char byte = 0;
         return error_of(static_cast<int>(read(-1, &byte, 1)));
       }(),
       ""},
      {"a directory read",
       [&] {
         const int directory = open(dir.c_str(), O_RDONLY | O_DIRECTORY);
         char byte = 0;
         const int error = error_of(static_cast<int>(read(directory, &byte, 1)));
         close(directory);
         return error;
       }(),
       ""},
  };
  for (const auto& c : cases) {
    ASSERT_NE(c.error, 0) << c.meaning << ": the call did not fail";
    EXPECT_EQ(os.error_message(c.error), c.message) << c.meaning << ": errno " << c.error;
  }
  unlink(file.c_str());
  rmdir(dir.c_str());
}

}  // namespace
