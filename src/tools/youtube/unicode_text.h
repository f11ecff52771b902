#pragma once
// The few Unicode operations the yt-dlp readers need on valid UTF-8 texts: trimming, counts and cuts by scalar
// value. The validity check is the engine's is_valid_utf8, which this header brings along.

#include <cstddef>
#include <string>
#include <string_view>

#include "tools/engine/engine_text.h"  // is_valid_utf8

namespace brisquelle {

// Number of Unicode scalar values of a valid UTF-8 text.
std::size_t count_scalar_values(std::string_view text);

// The first `limit` scalar values of a valid UTF-8 text (the whole text when it is shorter).
std::string_view cut_scalar_values(std::string_view text, std::size_t limit);

// A valid UTF-8 text without the leading and trailing characters of Unicode's White_Space property.
std::string_view trim_unicode_space(std::string_view text);

}  // namespace brisquelle
