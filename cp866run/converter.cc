// SPDX-License-Identifier: MIT
#include "cp866run/converter.h"

#include <strings.h>

#include <array>
#include <cerrno>
#include <string>
#include <system_error>

namespace cp866run {
namespace {

// CP866's upper half; the lower half is ASCII. Kept here rather than taken from iconv: a static
// program's iconv loads its CP866 module from the system at run time, and a UTF-8 terminal, the
// common case, then needs nothing from the system at all.
constexpr std::array<char32_t, 128> k_cp866_upper = [] {
  std::array<char32_t, 128> table{};
  for (char32_t i = 0; i < 48; ++i) table[i] = 0x410 + i;         // А..Я, а..п
  for (char32_t i = 0; i < 16; ++i) table[0x60 + i] = 0x440 + i;  // р..я
  constexpr char32_t graphics[48] = {
      0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563,
      0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C,
      0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
      0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
      0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580};
  for (std::size_t i = 0; i < 48; ++i) table[0x30 + i] = graphics[i];
  constexpr char32_t last[16] = {0x401,  0x451,  0x404,  0x454,  0x407,  0x457,  0x40E,  0x45E,
                                 0x00B0, 0x2219, 0x00B7, 0x221A, 0x2116, 0x00A4, 0x25A0, 0x00A0};
  for (std::size_t i = 0; i < 16; ++i) table[0x70 + i] = last[i];
  return table;
}();

constexpr char32_t k_question_mark = U'?';
constexpr std::size_t k_utf32_size = 4;

bool failed(iconv_t descriptor) { return descriptor == reinterpret_cast<iconv_t>(-1); }

iconv_t open_or_throw(const char* to, const char* from) {
  iconv_t descriptor = iconv_open(to, from);
  if (failed(descriptor)) {
    // Taken before the message's allocation, which may change it.
    const int error = errno;
    throw std::system_error(error, std::generic_category(),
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
    // Taken before the append, whose allocation may change it.
    const int error = result == static_cast<std::size_t>(-1) ? errno : 0;
    out.append(buffer, static_cast<std::size_t>(next - buffer));
    if (error != 0 && error != E2BIG) return error;
  }
  return 0;
}

// UTF-32LE, the form in which iconv takes and gives code points.
void append_utf32(char32_t code_point, std::string& out) {
  for (std::size_t i = 0; i < k_utf32_size; ++i) {
    out.push_back(static_cast<char>((code_point >> (8 * i)) & 0xFF));
  }
}

char32_t read_utf32(const char* bytes) {
  char32_t code_point = 0;
  for (std::size_t i = k_utf32_size; i-- > 0;) {
    code_point = (code_point << 8) | static_cast<unsigned char>(bytes[i]);
  }
  return code_point;
}

void append_utf8(char32_t code_point, std::string& out) {
  auto byte = [&out](char32_t value) { out.push_back(static_cast<char>(value)); };
  if (code_point < 0x80) {
    byte(code_point);
  } else if (code_point < 0x800) {
    byte(0xC0 | (code_point >> 6));
    byte(0x80 | (code_point & 0x3F));
  } else if (code_point < 0x10000) {
    byte(0xE0 | (code_point >> 12));
    byte(0x80 | ((code_point >> 6) & 0x3F));
    byte(0x80 | (code_point & 0x3F));
  } else {
    byte(0xF0 | (code_point >> 18));
    byte(0x80 | ((code_point >> 12) & 0x3F));
    byte(0x80 | ((code_point >> 6) & 0x3F));
    byte(0x80 | (code_point & 0x3F));
  }
}

// The length of the UTF-8 character that starts with `lead`, 0 for a byte that starts none, and
// the range its second byte must be in (which rules out overlong forms, surrogates and code
// points beyond U+10FFFF).
struct t_utf8_lead {
  std::size_t length;
  unsigned char second_low;
  unsigned char second_high;
};

t_utf8_lead utf8_lead(unsigned char lead) {
  if (lead < 0x80) return {1, 0, 0};
  if (lead >= 0xC2 && lead <= 0xDF) return {2, 0x80, 0xBF};
  if (lead == 0xE0) return {3, 0xA0, 0xBF};
  if (lead == 0xED) return {3, 0x80, 0x9F};
  if (lead >= 0xE1 && lead <= 0xEF) return {3, 0x80, 0xBF};
  if (lead == 0xF0) return {4, 0x90, 0xBF};
  if (lead >= 0xF1 && lead <= 0xF3) return {4, 0x80, 0xBF};
  if (lead == 0xF4) return {4, 0x80, 0x8F};
  return {0, 0, 0};
}

bool is_utf8(const char* charset) {
  return strcasecmp(charset, "UTF-8") == 0 || strcasecmp(charset, "UTF8") == 0;
}

// The C locale's set, as nl_langinfo(CODESET) and locale names spell it.
bool is_ascii(const char* charset) {
  for (const char* name : {"ANSI_X3.4-1968", "ASCII", "US-ASCII"}) {
    if (strcasecmp(charset, name) == 0) return true;
  }
  return false;
}

}  // namespace

char32_t cp866_code_point(unsigned char byte) {
  return byte < 0x80 ? byte : k_cp866_upper[byte - 0x80u];
}

t_converter::t_converter(t_direction direction, const char* charset)
    : direction_(direction),
      utf8_(is_utf8(charset)),
      ascii_(is_ascii(charset)),
      to_unicode_(reinterpret_cast<iconv_t>(-1)),
      from_unicode_(reinterpret_cast<iconv_t>(-1)) {
  if (utf8_ || ascii_) return;
  to_unicode_ = open_or_throw("UTF-32LE", charset);
  try {
    from_unicode_ = open_or_throw(charset, "UTF-32LE");
  } catch (...) {
    // iconv_close fails only for a descriptor that is not open, which this is not.
    (void)iconv_close(to_unicode_);
    throw;
  }
}

t_converter::~t_converter() {
  // As above: only a descriptor that is not open fails, and these are.
  if (!failed(to_unicode_)) (void)iconv_close(to_unicode_);
  if (!failed(from_unicode_)) (void)iconv_close(from_unicode_);
}

void t_converter::convert(std::string_view piece, std::string& out) {
  waiting_.append(piece);
  std::vector<char32_t> code_points;
  decode(waiting_, code_points);
  encode(code_points, out);
}

// Decodes the waiting bytes, leaving those of a character not complete yet.
void t_converter::decode(std::string_view bytes, std::vector<char32_t>& code_points) {
  std::size_t taken = 0;
  if (direction_ == t_direction::to_terminal) {
    for (char byte : bytes)
      code_points.push_back(cp866_code_point(static_cast<unsigned char>(byte)));
    taken = bytes.size();
  } else if (ascii_) {
    for (char byte : bytes) {
      auto value = static_cast<unsigned char>(byte);
      code_points.push_back(value < 0x80 ? value : k_question_mark);
    }
    taken = bytes.size();
  } else if (utf8_) {
    while (taken < bytes.size()) {
      auto at = [&](std::size_t i) { return static_cast<unsigned char>(bytes[taken + i]); };
      t_utf8_lead lead = utf8_lead(at(0));
      std::size_t length = 1;
      char32_t code_point = k_question_mark;
      if (lead.length == 1) {
        code_point = at(0);
      } else if (lead.length > 1) {
        // As far as the bytes at hand go, each must continue the character.
        std::size_t valid = 1;
        while (valid < lead.length && taken + valid < bytes.size()) {
          unsigned char next = at(valid);
          bool fits = valid == 1 ? next >= lead.second_low && next <= lead.second_high
                                 : (next & 0xC0) == 0x80;
          if (!fits) break;
          ++valid;
        }
        if (valid == lead.length) {
          code_point = at(0) & (0x7Fu >> lead.length);
          for (std::size_t i = 1; i < lead.length; ++i)
            code_point = (code_point << 6) | (at(i) & 0x3F);
          length = lead.length;
        } else if (taken + valid == bytes.size()) {
          break;  // the rest of the character is still to come
        }
      }
      code_points.push_back(code_point);
      taken += length;
    }
  } else {
    std::string unicode;
    std::string source(bytes);
    char* in = source.data();
    std::size_t size = source.size();
    while (size > 0) {
      int error = run(to_unicode_, in, size, unicode);
      if (error == EINVAL) break;  // the start of a character whose end is still to come
      if (error != 0) {
        append_utf32(k_question_mark, unicode);
        ++in;
        --size;
      }
    }
    taken = source.size() - size;
    for (std::size_t i = 0; i + k_utf32_size <= unicode.size(); i += k_utf32_size) {
      code_points.push_back(read_utf32(unicode.data() + i));
    }
  }
  waiting_.erase(0, taken);
}

void t_converter::encode(const std::vector<char32_t>& code_points, std::string& out) {
  if (direction_ == t_direction::to_cp866) {
    for (char32_t code_point : code_points) {
      char byte = '?';
      if (code_point < 0x80) {
        byte = static_cast<char>(code_point);
      } else {
        for (std::size_t i = 0; i < k_cp866_upper.size(); ++i) {
          if (k_cp866_upper[i] == code_point) byte = static_cast<char>(0x80 + i);
        }
      }
      out.push_back(byte);
    }
  } else if (utf8_) {
    for (char32_t code_point : code_points) append_utf8(code_point, out);
  } else if (ascii_) {
    for (char32_t code_point : code_points) {
      out.push_back(code_point < 0x80 ? static_cast<char>(code_point) : '?');
    }
  } else {
    std::string unicode;
    for (char32_t code_point : code_points) append_utf32(code_point, unicode);
    char* in = unicode.data();
    std::size_t size = unicode.size();
    while (size > 0) {
      if (run(from_unicode_, in, size, out) != 0) {
        out.push_back('?');
        in += k_utf32_size;
        size -= k_utf32_size;
      }
    }
  }
}

}  // namespace cp866run
