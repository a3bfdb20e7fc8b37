// SPDX-License-Identifier: MIT
// A console program for the launcher's generated test that notes what it reads: each read of
// standard input (128 bytes at most, as the programs read) is written to the file RECORD_FILE
// names, byte for byte in hex, with the terminal's size at the time. Between reads it answers in
// CP866 with CR LF, as the programs do. What a read starts with can make it do more:
//
//   q      end, status 0            x<d>   end, status <d>
//   big    about 150 KB of CP866 text, then end at once (what is still on its way is drained)
//   err    a line to standard error  nap    0.4 s without reading (keys typed meanwhile wait)
//
// A read of nothing ends it with status 0 (Ctrl+D), a failed read with status 1, unless the
// terminal has hung up (EIO, or nothing read from a terminal that has no modes left): then it waits
// for the SIGHUP that a hung-up terminal's processes get (ending with status 3 if none comes within
// 5 s, so that a test sees it left behind).
#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

// Writes all of `text`; false on an error (a closed or refusing stream: the caller goes on).
bool write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t written = write(fd, text.data(), text.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

std::string terminal_size() {
  winsize size{};
  for (int fd : {STDIN_FILENO, STDOUT_FILENO}) {
    if (ioctl(fd, TIOCGWINSZ, &size) == 0) {
      return std::to_string(size.ws_row) + "x" + std::to_string(size.ws_col);
    }
  }
  return "-";
}

void note(int record, std::string_view line) {
  if (!write_all(record, line)) {
    std::perror("read_recorder: RECORD_FILE");
    std::exit(125);
  }
}

std::string hex(std::string_view bytes) {
  static constexpr char k_digits[] = "0123456789abcdef";
  std::string text;
  for (char key : bytes) {
    auto byte = static_cast<unsigned char>(key);
    text += k_digits[byte >> 4];
    text += k_digits[byte & 15];
  }
  return text;
}

// CP866: "Ввод:", "прочитано ", "конец", "ошибка чтения ", "ошибка", "строка ".
constexpr std::string_view k_prompt = "\x82\xa2\xae\xa4:";
constexpr std::string_view k_read = "\xaf\xe0\xae\xe7\xa8\xe2\xa0\xad\xae ";
constexpr std::string_view k_end = "\xaa\xae\xad\xa5\xe6\r\n";
constexpr std::string_view k_read_failed = "\xae\xe8\xa8\xa1\xaa\xa0 \xe7\xe2\xa5\xad\xa8\xef ";
constexpr std::string_view k_error = "\xae\xe8\xa8\xa1\xaa\xa0\r\n";
constexpr std::string_view k_line = "\xe1\xe2\xe0\xae\xaa\xa0 ";

void big_output() {
  std::string text;
  for (int i = 0; i < 3000; ++i) {
    text += k_line;
    text += std::to_string(i);
    // "жжжж яяяя ─┼─ " and the row's number again, so a lost or changed character shows.
    text += " \xa6\xa6\xa6\xa6 \xef\xef\xef\xef \xc4\xc5\xc4 " + std::to_string(i) + "\r\n";
  }
  text += "\xaa\xae\xad\xa5\xe6\r\n";
  (void)write_all(STDOUT_FILENO, text);  // a refused write ends the run as it would anyway
}

}  // namespace

int main() {
  const char* path = std::getenv("RECORD_FILE");
  if (path == nullptr) {
    std::fputs("read_recorder: RECORD_FILE is not set\n", stderr);
    return 125;
  }
  int record = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (record < 0) {
    std::perror(path);
    return 125;
  }
  note(record, "start " + terminal_size() + "\n");
  for (;;) {
    // A closed or refusing standard output is the program's own business, as for the programs.
    (void)write_all(STDOUT_FILENO, k_prompt);
    char buffer[128];
    ssize_t count = read(STDIN_FILENO, buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    termios modes{};
    if ((count < 0 && errno == EIO) ||
        (count == 0 && isatty(STDIN_FILENO) != 0 && tcgetattr(STDIN_FILENO, &modes) != 0)) {
      // The terminal has hung up: the SIGHUP on its way to its processes ends this one. Nothing
      // is noted, since which of the two comes first is a matter of timing.
      sleep(5);
      return 3;
    }
    if (count < 0) {
      int error = errno;
      note(record, "failed " + std::to_string(error) + "\n");
      (void)write_all(STDERR_FILENO, std::string(k_read_failed) + std::to_string(error) + "\r\n");
      return 1;
    }
    std::string_view bytes(buffer, static_cast<std::size_t>(count));
    note(record, "read " + terminal_size() + " " + hex(bytes) + "\n");
    if (count == 0) {
      (void)write_all(STDOUT_FILENO, k_end);
      return 0;
    }
    (void)write_all(STDOUT_FILENO, std::string(k_read) + std::to_string(count) + "\r\n");
    if (bytes.starts_with("q")) return 0;
    if (bytes.size() >= 2 && bytes[0] == 'x' && bytes[1] >= '0' && bytes[1] <= '9') {
      return bytes[1] - '0';
    }
    if (bytes.starts_with("big")) {
      big_output();
      return 0;
    }
    if (bytes.starts_with("err")) (void)write_all(STDERR_FILENO, k_error);
    if (bytes.starts_with("nap")) usleep(400 * 1000);
  }
}
