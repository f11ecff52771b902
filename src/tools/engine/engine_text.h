#pragma once
// Text helpers of the engine code: UTF-8 checks and decoding of child output.

#include <string>
#include <string_view>

namespace brisquelle {

bool is_valid_utf8(std::string_view bytes);

// The bytes as UTF-8 with every invalid sequence replaced by U+FFFD.
std::string lossy_utf8(std::string_view bytes);

// lossy_utf8, then trimmed of Unicode white space at both ends.
std::string trimmed_lossy_utf8(std::string_view bytes);

}  // namespace brisquelle
