// SPDX-License-Identifier: MIT
// Message texts: the programs keep every message in Windows-1251. The source holds them as
// readable UTF-8 literals; the _cp1251 literal turns one into Windows-1251 bytes while compiling,
// so no conversion runs at start-up and a character outside Windows-1251's Cyrillic letters is a
// compile error, not a wrong byte on the console.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace console {

/// A UTF-8 string literal usable as a template argument.
template <std::size_t N>
struct t_literal {
  char bytes[N]{};
  consteval t_literal(const char (&text)[N]) {
    for (std::size_t i = 0; i < N; ++i) bytes[i] = text[i];
  }
};

namespace detail {

// Number of Windows-1251 bytes that the UTF-8 literal gives (its terminating NUL left out).
template <t_literal S>
consteval std::size_t cp1251_length() {
  std::size_t length = 0;
  for (std::size_t i = 0; i + 1 < sizeof S.bytes; ++i) {
    if ((static_cast<unsigned char>(S.bytes[i]) & 0xC0) != 0x80) ++length;
  }
  return length;
}

template <t_literal S>
consteval std::array<char, cp1251_length<S>()> to_cp1251() {
  std::array<char, cp1251_length<S>()> out{};
  std::size_t n = 0;
  for (std::size_t i = 0; i + 1 < sizeof S.bytes;) {
    const auto lead = static_cast<unsigned char>(S.bytes[i]);
    if (lead < 0x80) {
      out[n++] = static_cast<char>(lead);
      i += 1;
      continue;
    }
    if ((lead & 0xE0) != 0xC0 || i + 2 >= sizeof S.bytes) throw "message: not a Cyrillic letter";
    const unsigned code =
        ((lead & 0x1Fu) << 6) | (static_cast<unsigned char>(S.bytes[i + 1]) & 0x3Fu);
    unsigned byte = 0;
    if (code >= 0x410 && code <= 0x44F) {
      byte = code - 0x410 + 0xC0;  // А..я
    } else if (code == 0x401) {
      byte = 0xA8;  // Ё
    } else if (code == 0x451) {
      byte = 0xB8;  // ё
    } else {
      throw "message: not a Cyrillic letter";
    }
    out[n++] = static_cast<char>(byte);
    i += 2;
  }
  return out;
}

template <t_literal S>
inline constexpr auto cp1251_storage = to_cp1251<S>();

}  // namespace detail

/// "Выбор:"_cp1251 is the message "Выбор:" as Windows-1251 bytes, in static storage.
template <t_literal S>
consteval std::string_view operator""_cp1251() {
  return {detail::cp1251_storage<S>.data(), detail::cp1251_storage<S>.size()};
}

}  // namespace console
