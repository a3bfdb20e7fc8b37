// SPDX-License-Identifier: MIT
// The console layer in a web page or under Node, compiled by Emscripten. The program reaches the
// page through the object Module.consoleHost that whoever starts it passes in (web/program.js):
// what standard output is, the bytes typed, the screen, standard error and the end of the run.
// A read that must wait for the user is suspended by Asyncify until the page has a line for it;
// one the page can answer at once is an ordinary call, which costs no suspension. A write after
// which the page asks the program to pause for a task is suspended the same way.
#include <emscripten.h>

#include <cerrno>
#include <string>
#include <utility>

#include "console/os.h"

namespace {

// clang-format off
EM_JS(int, host_output_is_device, (), {
  return Module.consoleHost.stdoutKind === 'character_device' ? 1 : 0;
});

// The next bytes of standard input if the host has them now, at most `size`: their count, 0 at the
// end of the input, -1 when the read must wait (for a line, or for the page to show what was
// written).
// The bytes are copied one by one: a read is a line of a few bytes, and a view or set() costs
// more than the copy, 65,000 times for a pasted matrix.
EM_JS(int, host_read_now, (char* buffer, int size), {
  const bytes = Module.consoleHost.readNow(size);
  if (bytes === null) return -1;
  const count = Math.min(bytes.length, size);
  for (let at = 0; at < count; at += 1) HEAPU8[buffer + at] = bytes[at];
  return count;
});

// The next bytes of standard input, at most `size`; 0 at the end of the input. Bytes past `size`
// that the host gives all the same are not taken: the buffer has room for `size`.
EM_ASYNC_JS(int, host_read, (char* buffer, int size), {
  const bytes = (await Module.consoleHost.read(size)).subarray(0, size);
  HEAPU8.set(bytes, buffer);
  return bytes.length;
});

// Copied one by one too: a statement writes a few bytes. Gives 1 when the program should pause
// (host_pause) after a write to standard output, so that the page draws and takes keys between the
// thousands of statements that a long run writes with no read between them.
EM_JS(int, host_write, (const char* data, int size, int to_error), {
  const bytes = new Uint8Array(size);
  for (let at = 0; at < size; at += 1) bytes[at] = HEAPU8[data + at];
  if (to_error) {
    Module.consoleHost.writeError(bytes);
    return 0;
  }
  Module.consoleHost.writeOutput(bytes);
  return Module.consoleHost.pauseDue && Module.consoleHost.pauseDue() ? 1 : 0;
});

// Waits until the page lets the program go on: suspended by Asyncify, as a read that waits.
EM_ASYNC_JS(void, host_pause, (), {
  await Module.consoleHost.pause();
});

// Tells the page how the program ended, then waits for ever: the page drops the instance, and
// nothing after the end of a process may run.
EM_ASYNC_JS(void, host_exit, (int code), {
  Module.consoleHost.exit(code);
  await new Promise(() => {});
});
// clang-format on

int call_size(std::size_t size) { return size < 0x40000000 ? static_cast<int>(size) : 0x40000000; }

}  // namespace

namespace console {

// Never given here: the page takes every byte. Emscripten's own number for it all the same.
const int no_progress_error = EIO;

namespace {

// The page takes every byte it is given and never refuses a read: no error numbers here.
class t_web_os final : public t_os {
 public:
  explicit t_web_os(std::string invoked_as) : invoked_as_(std::move(invoked_as)) {}

  t_stream_kind output_kind() override {
    return host_output_is_device() ? t_stream_kind::character_device : t_stream_kind::other;
  }

  bool input_openable() override { return true; }

  t_io_result read_input(char* buffer, std::size_t size) override {
    const int now = host_read_now(buffer, call_size(size));
    if (now >= 0) return {static_cast<std::size_t>(now), 0};
    return {static_cast<std::size_t>(host_read(buffer, call_size(size))), 0};
  }

  t_io_result write_output(const char* data, std::size_t size) override {
    const int part = call_size(size);
    if (host_write(data, part, 0) != 0) host_pause();
    return {static_cast<std::size_t>(part), 0};
  }

  void write_report(std::string_view report) override {
    host_write(report.data(), call_size(report.size()), 1);
  }

  std::string program_name() override {
    const auto slash = invoked_as_.rfind('/');
    return slash == std::string::npos ? invoked_as_ : invoked_as_.substr(slash + 1);
  }

  std::string_view error_message(int) override { return {}; }

  [[noreturn]] void exit_process(int code) override {
    host_exit(code);
    __builtin_unreachable();
  }

 private:
  std::string invoked_as_;
};

}  // namespace

t_os& native_os(int argc, char** argv) {
  static t_web_os os(argc > 0 && argv != nullptr && argv[0] != nullptr ? argv[0] : "");
  return os;
}

}  // namespace console
