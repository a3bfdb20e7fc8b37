// SPDX-License-Identifier: MIT
// Conversion of a byte stream between two character sets, for the launcher's two directions: the
// program's CP866 to the terminal's character set, and the keys typed back to CP866.
#pragma once

#include <iconv.h>

#include <string>
#include <string_view>

namespace cp866run {

/// Converts a stream, cut into pieces as reads deliver it, from one character set to another
/// (names as iconv(3) knows them). A character that the target lacks becomes '?', and so does each
/// byte that starts no character of the source; the bytes of a character cut at the end of a piece
/// wait for the next one.
class t_converter {
 public:
  /// Opens both stages of the conversion; throws std::system_error when iconv has either.
  t_converter(const char* to, const char* from);
  ~t_converter();
  t_converter(const t_converter&) = delete;
  t_converter& operator=(const t_converter&) = delete;

  /// Appends to `out` the conversion of the waiting bytes and `piece`, but for a character that is
  /// not complete yet.
  void convert(std::string_view piece, std::string& out);

 private:
  // Through UTF-32: a sequence that the source does not know and a character that the target
  // lacks are then told apart, each of the second stage's characters four bytes long.
  iconv_t to_unicode_;
  iconv_t from_unicode_;
  std::string waiting_;
};

}  // namespace cp866run
