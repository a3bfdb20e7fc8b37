// SPDX-License-Identifier: MIT
// Message texts: the programs keep every message in Windows-1251 and write it in CP866, the code
// page of the console that shows it. The source holds messages as readable UTF-8 literals. The
// _cp1251 literal turns one into Windows-1251 bytes while compiling, and the _console literal
// turns those bytes into console text, also while compiling: no conversion runs while a program
// runs, and a character that is neither ASCII nor one of Windows-1251's Cyrillic letters (А..я, Ё,
// ё) is a compile error, not a wrong byte on the console.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace console {

/// The console's byte for one byte of a Windows-1251 message: 0xC0..0xEF lose 0x40, 0xF0..0xFF
/// lose 0x10, every other byte (ASCII, Ё, ё) stays. The one statement of this rule: the _console
/// literal applies it while compiling, to_console_text to a text known only while running.
constexpr char to_console_byte(char byte) {
  const auto code = static_cast<unsigned char>(byte);
  if (code >= 0xC0 && code <= 0xEF) return static_cast<char>(code - 0x40);
  if (code >= 0xF0) return static_cast<char>(code - 0x10);
  return byte;
}

/// Turns a Windows-1251 message into CP866 console text, byte by byte as to_console_byte says; the
/// argument is not changed. No program calls it: every message is known while compiling, and the
/// _console literal gives its text. It stays beside the rule as the layer's conversion of a text
/// known only while running, which the tests use to check the rule at every byte (bytes that no
/// literal can hold among them) and the benchmarks to measure what the literal saves. Inline, so
/// that no program carries it.
inline std::string to_console_text(std::string_view message) {
  std::string text(message);
  for (char& byte : text) byte = to_console_byte(byte);
  return text;
}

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

template <t_literal S>
consteval std::array<char, cp1251_length<S>()> to_console() {
  std::array<char, cp1251_length<S>()> out = cp1251_storage<S>;
  for (char& byte : out) byte = to_console_byte(byte);
  return out;
}

template <t_literal S>
inline constexpr auto console_storage = to_console<S>();

}  // namespace detail

/// "Выбор:"_cp1251 is the message "Выбор:" as Windows-1251 bytes, in static storage.
template <t_literal S>
consteval std::string_view operator""_cp1251() {
  return {detail::cp1251_storage<S>.data(), detail::cp1251_storage<S>.size()};
}

/// Console text known while compiling, in static storage: what the statements write. A view, so
/// it is copied freely.
class t_console_text {
 public:
  /// ASCII text, the same bytes in both code pages. A byte above 0x7F does not compile: a message
  /// with letters comes through the _console literal.
  template <std::size_t N>
  consteval t_console_text(const char (&ascii)[N])  // NOLINT(google-explicit-constructor)
      : bytes_(ascii, N - 1) {
    for (const char byte : bytes_) {
      if (static_cast<unsigned char>(byte) > 0x7F) throw "console text: not ASCII";
    }
  }

  constexpr std::string_view bytes() const { return bytes_; }

 private:
  consteval explicit t_console_text(std::string_view bytes) : bytes_(bytes) {}

  template <t_literal S>
  friend consteval t_console_text operator""_console();

  std::string_view bytes_;
};

/// "Выбор:"_console is the console text of the Windows-1251 message "Выбор:": what
/// to_console_text makes of "Выбор:"_cp1251, made while compiling.
template <t_literal S>
consteval t_console_text operator""_console() {
  return t_console_text({detail::console_storage<S>.data(), detail::console_storage<S>.size()});
}

}  // namespace console
