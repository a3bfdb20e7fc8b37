// SPDX-License-Identifier: MIT
// Conversion of a byte stream between CP866 and the terminal's character set, for the launcher's
// two directions: the program's output for the screen, and the keys typed for the program.
#pragma once

#include <iconv.h>

#include <string>
#include <string_view>
#include <vector>

namespace cp866run {

enum class t_direction { to_terminal, to_cp866 };

/// Converts a stream, cut into pieces as reads deliver it, from CP866 to the terminal's character
/// set or back (`charset` as nl_langinfo(CODESET) names it). CP866, UTF-8 and ASCII are converted
/// here, with no help from the system; any other character set through iconv(3). A character that
/// the target lacks becomes '?', and so does each byte that starts no character of the source; the
/// bytes of a character cut at the end of a piece wait for the next one.
class t_converter {
 public:
  /// Throws std::system_error when the character set is neither UTF-8 nor one that iconv converts
  /// to and from Unicode.
  t_converter(t_direction direction, const char* charset);
  ~t_converter();
  t_converter(const t_converter&) = delete;
  t_converter& operator=(const t_converter&) = delete;

  /// Appends to `out` the conversion of the waiting bytes and `piece`, but for a character that is
  /// not complete yet.
  void convert(std::string_view piece, std::string& out);

 private:
  // Through Unicode code points: a sequence that the source does not know and a character that
  // the target lacks are then told apart.
  void decode(std::string_view bytes, std::vector<char32_t>& code_points);
  void encode(const std::vector<char32_t>& code_points, std::string& out);

  t_direction direction_;
  bool utf8_;
  // ASCII, the C locale's: converted here too, so that a static launcher needs nothing of the
  // system's iconv where no locale is set.
  bool ascii_;
  // The terminal's character set to UTF-32 and back, where it is not UTF-8.
  iconv_t to_unicode_;
  iconv_t from_unicode_;
  std::string waiting_;
};

/// The character of a CP866 byte.
char32_t cp866_code_point(unsigned char byte);

}  // namespace cp866run
