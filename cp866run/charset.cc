// SPDX-License-Identifier: MIT
#include "cp866run/charset.h"

#include <langinfo.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <system_error>

#include "cp866run/converter.h"

namespace cp866run {

bool is_cp866(const char* charset) {
  for (const char* name : {"CP866", "IBM866", "866", "CSIBM866", "IBM-866"}) {
    if (strcasecmp(charset, name) == 0) return true;
  }
  return false;
}

bool has_cyrillic(const char* charset) {
  try {
    t_converter screen(t_direction::to_terminal, charset);
    std::string shown;
    // ж, which a set without Cyrillic shows as '?'.
    screen.convert("\xa6", shown);
    return shown != "?";
  } catch (const std::system_error&) {
    return true;
  }
}

std::string charset_of_locale_name(std::string_view name) {
  const std::size_t dot = name.find('.');
  if (dot == std::string_view::npos) return "";
  std::string_view charset = name.substr(dot + 1);
  charset = charset.substr(0, charset.find('@'));
  // The C library's own spelling in locale names; iconv and the converter take the usual one.
  if (charset.size() == 4 && strncasecmp(charset.data(), "utf8", 4) == 0) return "UTF-8";
  return std::string(charset);
}

std::string terminal_charset() {
  if (std::setlocale(LC_ALL, "") != nullptr) return nl_langinfo(CODESET);
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* name = std::getenv(variable);
    if (name == nullptr || *name == '\0') continue;
    std::string charset = charset_of_locale_name(name);
    if (!charset.empty()) return charset;
    break;  // the locale that counts names no character set
  }
  return nl_langinfo(CODESET);
}

bool at_launcher_terminal(int descriptor) {
  const char* path = std::getenv(k_terminal_variable);
  if (path == nullptr || *path == '\0') return false;
  // The same device, not the same name: /dev/tty, or the terminal through another link.
  struct stat named {};
  struct stat own {};
  return isatty(descriptor) != 0 && stat(path, &named) == 0 && fstat(descriptor, &own) == 0 &&
         S_ISCHR(named.st_mode) && S_ISCHR(own.st_mode) && named.st_rdev == own.st_rdev;
}

termios inner_modes(const termios& outer) {
  termios inner = outer;
  inner.c_iflag &= ~static_cast<tcflag_t>(IUTF8 | ISTRIP);
  inner.c_cflag = (inner.c_cflag & ~static_cast<tcflag_t>(CSIZE)) | CS8;
  return inner;
}

}  // namespace cp866run
