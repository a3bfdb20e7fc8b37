// SPDX-License-Identifier: MIT
#include "cp866run/system.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

namespace cp866run {
namespace {

// The setters change these three and say_line reads them at each call, so a change touches only
// later lines.
int words_descriptor = STDERR_FILENO;
bool words_raw = false;
std::function<std::string(std::string_view)> words_conversion;

}  // namespace

void set_words(int descriptor) { words_descriptor = descriptor; }
int words() { return words_descriptor; }
void set_words_raw(bool raw) { words_raw = raw; }
void set_words_conversion(std::function<std::string(std::string_view)> conversion) {
  words_conversion = std::move(conversion);
}

void say_line(std::string_view text) {
  std::string line = "cp866run: ";
  line += text;
  line += words_raw ? "\r\n" : "\n";
  // The conversion comes last, so it gets the prefix and the line end too; with none set, the
  // bytes go out as they are.
  if (words_conversion) line = words_conversion(line);
  // Nothing is left to tell a failure to write the words to.
  (void)write_all(words_descriptor, line);
}

void say(const char* what, int error) {
  std::string text = what;
  text += ": ";
  text += std::strerror(error);
  say_line(text);
}

bool succeeded(int result, const char* what) {
  if (result >= 0) return true;
  // errno is taken as an argument here, before say builds its text, which could change it.
  say(what, errno);
  return false;
}

bool write_all(int descriptor, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = write(descriptor, bytes.data(), bytes.size());
    if (written >= 0) {
      // A short write leaves the rest for the next turn: 4 of 10 bytes written leaves 6.
      bytes.remove_prefix(static_cast<std::size_t>(written));
    } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
      pollfd ready{descriptor, POLLOUT, 0};
      // Waits without a time limit; a signal that interrupts the wait only leads to another write.
      if (poll(&ready, 1, -1) < 0 && errno != EINTR) return false;
    } else if (errno != EINTR) {
      return false;
    }
  }
  return true;
}

}  // namespace cp866run
