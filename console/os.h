// SPDX-License-Identifier: MIT
// The console layer's only door to the operating system. One implementation per platform
// (os_posix.cc, os_win32.cc, os_web.cc for a web page) and an in-memory one for tests.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace console {

/// What standard output turned out to be when it was first opened.
enum class t_stream_kind {
  character_device,  ///< a terminal, a console, /dev/null, NUL: written per statement
  other,             ///< a file or a pipe: written in full buffers
  unopenable,        ///< closed or of no known kind
};

/// The outcome of one read or write call. `error` is the system's own error number, 0 for none.
struct t_io_result {
  std::size_t bytes = 0;
  int error = 0;
};

class t_os {
 public:
  virtual ~t_os() = default;

  /// Tells what standard output is. Asked once, by the first output operation.
  virtual t_stream_kind output_kind() = 0;

  /// Whether standard input can be read at all. Asked once, by the first read.
  virtual bool input_openable() = 0;

  /// Reads up to `size` bytes of standard input. {0, 0} is the end of the input (a pipe whose
  /// writer has gone included); an error leaves `bytes` 0.
  virtual t_io_result read_input(char* buffer, std::size_t size) = 0;

  /// Writes up to `size` bytes (at least one) to standard output. It makes progress or reports
  /// an error: it writes at least one byte, perhaps fewer than asked (the caller continues), or
  /// reports the refusal with its error number; it never ends the process. A system that writes
  /// nothing and gives no reason is passed on as {0, 0}, which the caller takes as a refusal with
  /// `no_progress_error` rather than try for ever.
  virtual t_io_result write_output(const char* data, std::size_t size) = 0;

  /// Writes the failure report to standard error, unbuffered, through the system's own
  /// conversion from the Windows code page to the console's where it has one (CharToOemA on
  /// Windows); elsewhere as it is: its fixed parts and messages are ASCII, the same in both code
  /// pages. A refusal is ignored: the report is then lost.
  virtual void write_report(std::string_view report) = 0;

  /// The program's file name without its directory.
  virtual std::string program_name() = 0;

  /// The message of an error number of this system for which it has a text of its own (the
  /// meanings "File not found", "Invalid filename", "Too many open files", "File access denied");
  /// empty for every other number.
  virtual std::string_view error_message(int error) = 0;

  /// Ends the process with `code`. Never returns.
  [[noreturn]] virtual void exit_process(int code) = 0;
};

/// The error number of a write that made no progress and gave no reason: this system's own for a
/// device that could not be written (EIO on POSIX, ERROR_WRITE_FAULT on Windows).
extern const int no_progress_error;

/// The implementation for the system the program was built for.
t_os& native_os(int argc, char** argv);

}  // namespace console
