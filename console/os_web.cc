// SPDX-License-Identifier: MIT
// The console layer in a web page or under Node, compiled by Emscripten. The program reaches the
// page through the object Module.consoleHost that whoever starts it passes in (web/program.js):
// what standard output is, the bytes typed, the screen, standard error and the end of the run.
// A read that must wait for the user is suspended by Asyncify until the page has a line for it;
// one the page can answer at once is an ordinary call, which costs no suspension. A write after
// which the page asks the program to pause for a task is suspended the same way.
//
// Statements to a terminal are gathered here and handed to the page together: nothing the module
// writes can reach the screen while it runs, and a crossing into JavaScript for each of the
// 130,000 statements of a sorted matrix cost more than the rest of the page's work on them. The
// page gets every byte, in order, before the program reads, pauses, reports a failure or ends.
#include <emscripten.h>

#include <array>
#include <cerrno>
#include <cstring>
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

// `size` bytes written by `statements` statements (0 for standard error). Gives 1 when the program
// should pause (host_pause) after a write to standard output, so that the page draws and takes
// keys between the thousands of statements that a long run writes with no read between them.
// A few bytes are copied one by one, for which slice() costs more.
EM_JS(int, host_write, (const char* data, int size, int statements), {
  let bytes;
  if (size > 64) {
    bytes = HEAPU8.slice(data, data + size);
  } else {
    bytes = new Uint8Array(size);
    for (let at = 0; at < size; at += 1) bytes[at] = HEAPU8[data + at];
  }
  if (statements === 0) {
    Module.consoleHost.writeError(bytes);
    return 0;
  }
  Module.consoleHost.writeOutput(bytes);
  return Module.consoleHost.pauseDue && Module.consoleHost.pauseDue(statements) ? 1 : 0;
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

// Gathered statements are handed at most this many at a time: the page looks at its clock once a
// hand, to decide a pause, as it did once every so many statements when each crossed on its own.
constexpr int statements_per_hand = 64;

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
    gathers_ = host_output_is_device() != 0;
    return gathers_ ? t_stream_kind::character_device : t_stream_kind::other;
  }

  bool input_openable() override { return true; }

  t_io_result read_input(char* buffer, std::size_t size) override {
    hand_gathered();
    const int now = host_read_now(buffer, call_size(size));
    if (now >= 0) return {static_cast<std::size_t>(now), 0};
    return {static_cast<std::size_t>(host_read(buffer, call_size(size))), 0};
  }

  // A statement to a terminal is gathered; a block of a file's buffer (128 bytes, its size seen
  // by the page) and a statement larger than the room here go to the page as they come.
  t_io_result write_output(const char* data, std::size_t size) override {
    if (gathers_ && size <= gathered_.size()) {
      if (size > gathered_.size() - used_) hand_gathered();
      std::memcpy(gathered_.data() + used_, data, size);
      used_ += size;
      statements_ += 1;
      if (statements_ == statements_per_hand) hand_gathered();
      return {size, 0};
    }
    hand_gathered();
    const int part = call_size(size);
    if (host_write(data, part, 1) != 0) host_pause();
    return {static_cast<std::size_t>(part), 0};
  }

  void write_report(std::string_view report) override {
    hand_gathered();
    host_write(report.data(), call_size(report.size()), 0);
  }

  std::string program_name() override {
    const auto slash = invoked_as_.rfind('/');
    return slash == std::string::npos ? invoked_as_ : invoked_as_.substr(slash + 1);
  }

  std::string_view error_message(int) override { return {}; }

  [[noreturn]] void exit_process(int code) override {
    hand_gathered();
    host_exit(code);
    __builtin_unreachable();
  }

 private:
  // The statements gathered go to the page in one write, after which it may ask for a pause.
  void hand_gathered() {
    if (used_ == 0) return;
    const int statements = statements_;
    const int size = static_cast<int>(used_);
    used_ = 0;
    statements_ = 0;
    if (host_write(gathered_.data(), size, statements) != 0) host_pause();
  }

  std::string invoked_as_;
  bool gathers_ = false;
  std::array<char, 65536> gathered_{};
  std::size_t used_ = 0;  // the bytes of gathered_ in use
  int statements_ = 0;    // how many statements wrote them
};

}  // namespace

t_os& native_os(int argc, char** argv) {
  static t_web_os os(argc > 0 && argv != nullptr && argv[0] != nullptr ? argv[0] : "");
  return os;
}

}  // namespace console
