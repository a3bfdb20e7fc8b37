// SPDX-License-Identifier: MIT
// The Windows side of the OS seam over real handles: pipes, a file, NUL. Each test puts its own
// handles into the process's standard slots and gives the old ones back afterwards.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "console/console.h"
#include "console/os.h"
#include "test_support.h"

namespace {

using console::native_os;
using console::t_stream_kind;
using console_test::hex_bytes;

// Exercises the Windows t_os through the process's standard slots, then its error texts and
// program name. A test makes a pipe or file, places a handle with t_standard_handle and calls
// through windows() while that object lives. The pipe is declared before the slot guard, so the
// guard is destroyed first and the slot never keeps a handle that the pipe's destructor has
// closed.
console::t_os& windows() { return native_os(0, nullptr); }

// `handle` in one of the standard slots while the object lives.
class t_standard_handle {
 public:
  // The old handle is saved in the initializer list, before the body replaces it.
  t_standard_handle(DWORD which, HANDLE handle) : which_(which), saved_(GetStdHandle(which)) {
    SetStdHandle(which, handle);
  }
  // Only the slot is restored; the handle put there still belongs to whoever opened it.
  ~t_standard_handle() { SetStdHandle(which_, saved_); }
  t_standard_handle(const t_standard_handle&) = delete;
  t_standard_handle& operator=(const t_standard_handle&) = delete;

 private:
  DWORD which_;
  HANDLE saved_;
};

// Owns both ends of a pipe. Either end can be closed early, to show the other side what a vanished
// reader or writer looks like.
struct t_anonymous_pipe {
  HANDLE read = nullptr;
  HANDLE write = nullptr;
  // EXPECT, because the ASSERT macros return from the function and cannot be used in a
  // constructor.
  t_anonymous_pipe() { EXPECT_TRUE(CreatePipe(&read, &write, nullptr, 0)); }
  ~t_anonymous_pipe() {
    close_read();
    close_write();
  }
  // A copy would close the same two handles a second time.
  t_anonymous_pipe(const t_anonymous_pipe&) = delete;
  t_anonymous_pipe& operator=(const t_anonymous_pipe&) = delete;

  void close_read() { close(read); }
  void close_write() { close(write); }

  // What the pipe holds, read after its writer has gone.
  std::string rest() {
    // While a write handle is open, ReadFile on an empty pipe waits for more. Closing this one
    // first lets the loop below reach an end.
    close_write();
    std::string bytes;
    char buffer[256];
    DWORD n = 0;
    while (ReadFile(read, buffer, sizeof buffer, &n, nullptr) && n > 0) bytes.append(buffer, n);
    return bytes;
  }

 private:
  // Takes the handle by reference and clears it, so the destructor skips an end that a test has
  // closed already.
  static void close(HANDLE& handle) {
    if (handle != nullptr) CloseHandle(handle);
    handle = nullptr;
  }
};

TEST(Win32Os, TellsWhatTheStandardHandlesAre) {
  t_anonymous_pipe pipe;
  const HANDLE nul = CreateFileA("NUL", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(nul, INVALID_HANDLE_VALUE);
  char directory[MAX_PATH];
  char path[MAX_PATH];
  ASSERT_NE(GetTempPathA(MAX_PATH, directory), 0u);
  ASSERT_NE(GetTempFileNameA(directory, "con", 0, path), 0u);
  // GetTempFileNameA has already created the file, hence CREATE_ALWAYS rather than CREATE_NEW.
  // Closing the handle deletes it.
  const HANDLE file = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  // A duplicate closed at once gives a value that was a real handle and no longer is, while
  // pipe.write stays open. Windows may reuse the value for a handle opened later, so the other
  // handles are opened before this.
  HANDLE closed = nullptr;
  ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), pipe.write, GetCurrentProcess(), &closed, 0,
                              FALSE, DUPLICATE_SAME_ACCESS));
  CloseHandle(closed);

  const struct {
    const char* name;
    HANDLE handle;
    t_stream_kind kind;
  } cases[] = {
      {"pipe", pipe.write, t_stream_kind::other},
      {"file", file, t_stream_kind::other},
      {"NUL", nul, t_stream_kind::character_device},
      {"invalid", INVALID_HANDLE_VALUE, t_stream_kind::unopenable},
      {"none", nullptr, t_stream_kind::unopenable},
      {"closed", closed, t_stream_kind::unopenable},
  };
  for (const auto& c : cases) {
    // The same handle serves both slots, so the pipe's write end must count as openable input too:
    // the check is not whether it can be read.
    const t_standard_handle input(STD_INPUT_HANDLE, c.handle);
    const t_standard_handle output(STD_OUTPUT_HANDLE, c.handle);
    EXPECT_EQ(windows().output_kind(), c.kind) << c.name;
    EXPECT_EQ(windows().input_openable(), c.kind != t_stream_kind::unopenable) << c.name;
  }
  CloseHandle(file);
  CloseHandle(nul);
}

TEST(Win32Os, ReadsAPipeToTheEndWhenItsWriterHasGone) {
  t_anonymous_pipe pipe;
  const t_standard_handle input(STD_INPUT_HANDLE, pipe.read);
  DWORD n = 0;
  ASSERT_TRUE(WriteFile(pipe.write, "12\r\n", 4, &n, nullptr));
  pipe.close_write();
  char buffer[128];
  const console::t_io_result first = windows().read_input(buffer, sizeof buffer);
  EXPECT_EQ(first.error, 0);
  EXPECT_EQ(std::string(buffer, first.bytes), "12\r\n");
  // Asked twice, because the end must stay the end. ReadFile itself fails here with
  // ERROR_BROKEN_PIPE, which read_input has to turn into zero bytes and no error.
  for (int i = 0; i < 2; ++i) {
    const console::t_io_result end = windows().read_input(buffer, sizeof buffer);
    EXPECT_EQ(end.bytes, 0u);
    EXPECT_EQ(end.error, 0) << "the end of the input is no failure";
  }
}

TEST(Win32Os, RefusesAWriteToAPipeWhoseReaderHasGone) {
  t_anonymous_pipe pipe;
  const t_standard_handle output(STD_OUTPUT_HANDLE, pipe.write);
  pipe.close_read();
  const console::t_io_result result = windows().write_output("abc", 3);
  EXPECT_EQ(result.bytes, 0u);
  // The system's own code, passed on: Windows gives ERROR_BROKEN_PIPE for the first write and
  // ERROR_NO_DATA after it, Wine ERROR_PIPE_NOT_CONNECTED.
  EXPECT_TRUE(result.error == ERROR_BROKEN_PIPE || result.error == ERROR_NO_DATA ||
              result.error == ERROR_PIPE_NOT_CONNECTED)
      << result.error;
}

TEST(Win32Os, PassesSystemErrorCodesOn) {
  const std::pair<int, const char*> cases[] = {
      {ERROR_FILE_NOT_FOUND, "File not found"},
      {ERROR_PATH_NOT_FOUND, "Invalid filename"},
      {ERROR_TOO_MANY_OPEN_FILES, "Too many open files"},
      {ERROR_ACCESS_DENIED, "File access denied"},
      {ERROR_INVALID_HANDLE, "I/O error 6"},
      {ERROR_BROKEN_PIPE, "I/O error 109"},
      {ERROR_NO_DATA, "I/O error 232"},
      // Windows' numbers, whatever they mean elsewhere: 28 is ENOSPC on Linux.
      {ERROR_OUT_OF_PAPER, "I/O error 28"},
  };
  // The first four codes have a text of their own; the rest are reported by number.
  for (const auto& [code, message] : cases) {
    EXPECT_EQ(console::failure_message({code, true}, windows()), message) << code;
  }
}

TEST(Win32Os, WritesTheReportInTheConsoleCodePage) {
  // The expected bytes hold for this pair of code pages alone: 0xC2 in 1251 is 0x82 in 866. ASCII
  // bytes are the same in both.
  if (GetACP() != 1251 || GetOEMCP() != 866) {
    GTEST_SKIP() << "needs Windows code page 1251 and console code page 866, not " << GetACP()
                 << " and " << GetOEMCP();
  }
  t_anonymous_pipe pipe;
  {
    // The inner scope puts the old error handle back before rest() closes the pipe's write end.
    const t_standard_handle error(STD_ERROR_HANDLE, pipe.write);
    windows().write_report("at 0040.\r\n\xC2\xFB\xE1\xEE\xF0 \xC0\xDF\xE0\xFF");  // Выбор АЯая
  }
  EXPECT_EQ(hex_bytes(pipe.rest()), hex_bytes("at 0040.\r\n\x82\xEB\xA1\xAE\xE0 \x80\x9F\xA0\xEF"));
}

TEST(Win32Os, NamesTheProgramByItsFileAlone) {
  // The expected name is that of the test executable, without its directory, so renaming the
  // executable fails this test.
  EXPECT_EQ(windows().program_name(), "unit_tests.exe");
}

}  // namespace
