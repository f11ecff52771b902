#pragma once
// Text helpers for what outside programs and documents give us: UTF-8 checks and decoding, Unicode trimming,
// counts and cuts by scalar value.

#include <cstddef>
#include <string>
#include <string_view>

namespace brisquelle {

// Well-formed UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF).
bool is_valid_utf8(std::string_view bytes);

// The bytes as UTF-8 with every invalid sequence replaced by U+FFFD.
std::string lossy_utf8(std::string_view bytes);

// lossy_utf8, then trimmed of Unicode white space at both ends.
std::string trimmed_lossy_utf8(std::string_view bytes);

// Number of Unicode scalar values of a valid UTF-8 text.
std::size_t count_scalar_values(std::string_view text);

// The first `limit` scalar values of a valid UTF-8 text (the whole text when it is shorter).
std::string_view cut_scalar_values(std::string_view text, std::size_t limit);

// The text without the leading and trailing characters of Unicode's White_Space property; an invalid UTF-8
// sequence counts as a character that is not white space, as its replacement character would.
std::string_view trim_unicode_space(std::string_view text);

}  // namespace brisquelle
