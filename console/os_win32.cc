// SPDX-License-Identifier: MIT
// The console layer on Windows: the process's standard handles, Windows system error codes as
// error numbers, and the report converted from the Windows code page to the console's.
#include <windows.h>

#include <string>

#include "console/os.h"

namespace console {

const int no_progress_error = ERROR_WRITE_FAULT;

namespace {

// FILE_TYPE_UNKNOWN is every handle that cannot be read or written as a stream: none at all (null
// or INVALID_HANDLE_VALUE), one that has been closed, one of a kind the system does not know.
DWORD handle_type(DWORD which) { return GetFileType(GetStdHandle(which)); }

// One call moves at most this much; the caller continues a short read or write.
DWORD call_size(std::size_t size) { return size < MAXDWORD ? static_cast<DWORD>(size) : MAXDWORD; }

int last_error() { return static_cast<int>(GetLastError()); }

// The standard handles are asked for at every call, not kept: they belong to the process, and
// whoever set them last decides.
class t_win32_os final : public t_os {
 public:
  t_stream_kind output_kind() override {
    switch (handle_type(STD_OUTPUT_HANDLE)) {
      case FILE_TYPE_CHAR:  // a console, NUL, a serial port
        return t_stream_kind::character_device;
      case FILE_TYPE_DISK:
      case FILE_TYPE_PIPE:
        return t_stream_kind::other;
      default:
        return t_stream_kind::unopenable;
    }
  }

  bool input_openable() override { return handle_type(STD_INPUT_HANDLE) != FILE_TYPE_UNKNOWN; }

  t_io_result read_input(char* buffer, std::size_t size) override {
    DWORD n = 0;
    if (ReadFile(GetStdHandle(STD_INPUT_HANDLE), buffer, call_size(size), &n, nullptr)) {
      return {n, 0};
    }
    const int error = last_error();
    // A pipe whose writer has closed it: the end of the input, not a failure. Some pipes say so
    // with this error, others with a successful read of 0 bytes.
    if (error == ERROR_BROKEN_PIPE) return {0, 0};
    return {0, error};
  }

  t_io_result write_output(const char* data, std::size_t size) override {
    DWORD n = 0;
    if (!WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), data, call_size(size), &n, nullptr)) {
      return {0, last_error()};
    }
    return {n, 0};
  }

  void write_report(std::string_view report) override {
    // CharToOemA wants a terminated string and converts in place.
    std::string text(report);
    CharToOemA(text.c_str(), text.data());
    const HANDLE handle = GetStdHandle(STD_ERROR_HANDLE);
    std::string_view rest = text;
    while (!rest.empty()) {
      DWORD n = 0;
      if (!WriteFile(handle, rest.data(), call_size(rest.size()), &n, nullptr) || n == 0) return;
      rest.remove_prefix(n);
    }
  }

  std::string program_name() override {
    // The path may be longer than MAX_PATH; a full buffer means it was cut, so try a larger one.
    std::string path(MAX_PATH, '\0');
    for (;;) {
      const DWORD n = GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
      if (n < path.size()) {
        path.resize(n);
        break;
      }
      if (path.size() >= 32768) break;  // the longest path the system has
      path.resize(path.size() * 2);
    }
    const auto separator = path.find_last_of("\\/");
    return separator == std::string::npos ? path : path.substr(separator + 1);
  }

  std::string_view error_message(int error) override {
    switch (error) {
      case ERROR_FILE_NOT_FOUND:
        return "File not found";
      case ERROR_PATH_NOT_FOUND:
        return "Invalid filename";
      case ERROR_TOO_MANY_OPEN_FILES:
        return "Too many open files";
      case ERROR_ACCESS_DENIED:
        return "File access denied";
      default:
        return {};
    }
  }

  [[noreturn]] void exit_process(int code) override { ExitProcess(static_cast<UINT>(code)); }
};

}  // namespace

t_os& native_os(int, char**) {
  static t_win32_os os;
  return os;
}

}  // namespace console
