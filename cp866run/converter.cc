// SPDX-License-Identifier: MIT
#include "cp866run/converter.h"

#include <cerrno>
#include <string>
#include <system_error>

namespace cp866run {
namespace {

// Its byte order named, so that iconv writes no byte-order mark and a question mark is these bytes.
constexpr const char* k_unicode = "UTF-32LE";
constexpr char k_question_mark_utf32[] = {'?', 0, 0, 0};
constexpr std::size_t k_utf32_size = 4;

bool failed(iconv_t descriptor) { return descriptor == reinterpret_cast<iconv_t>(-1); }

iconv_t open_or_throw(const char* to, const char* from) {
  iconv_t descriptor = iconv_open(to, from);
  if (failed(descriptor)) {
    throw std::system_error(errno, std::generic_category(),
                            std::string("iconv from ") + from + " to " + to);
  }
  return descriptor;
}

// Runs `descriptor` over [in, in + size) into `out`, which grows as needed. Stops at the first
// byte it cannot take, returning the error (EILSEQ, EINVAL) with `in` and `size` moved up to it;
// 0 when everything was taken.
int run(iconv_t descriptor, char*& in, std::size_t& size, std::string& out) {
  char buffer[1024];
  while (size > 0) {
    char* next = buffer;
    std::size_t room = sizeof buffer;
    std::size_t result = iconv(descriptor, &in, &size, &next, &room);
    out.append(buffer, static_cast<std::size_t>(next - buffer));
    if (result == static_cast<std::size_t>(-1) && errno != E2BIG) return errno;
  }
  return 0;
}

}  // namespace

t_converter::t_converter(const char* to, const char* from)
    : to_unicode_(open_or_throw(k_unicode, from)) {
  try {
    from_unicode_ = open_or_throw(to, k_unicode);
  } catch (...) {
    iconv_close(to_unicode_);
    throw;
  }
}

t_converter::~t_converter() {
  iconv_close(to_unicode_);
  iconv_close(from_unicode_);
}

void t_converter::convert(std::string_view piece, std::string& out) {
  waiting_.append(piece);
  std::string unicode;
  char* in = waiting_.data();
  std::size_t size = waiting_.size();
  while (size > 0) {
    int error = run(to_unicode_, in, size, unicode);
    if (error == EINVAL) break;  // the start of a character whose end is still to come
    if (error != 0) {
      unicode.append(k_question_mark_utf32, k_utf32_size);
      ++in;
      --size;
    }
  }
  waiting_.erase(0, waiting_.size() - size);

  in = unicode.data();
  size = unicode.size();
  while (size > 0) {
    if (run(from_unicode_, in, size, out) != 0) {
      out.push_back('?');
      in += k_utf32_size;
      size -= k_utf32_size;
    }
  }
}

}  // namespace cp866run
