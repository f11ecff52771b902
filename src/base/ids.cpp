/*
 * Locale-independent byte tests that accept a text only when its length, prefix and alphabet all
 * fit.
 */
#include "base/ids.h"

#include <algorithm>

namespace brisquelle {
namespace {

bool is_id_byte(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

// True for an empty text, so both callers check the length too.
bool all_id_bytes(std::string_view text) { return std::all_of(text.begin(), text.end(), is_id_byte); }

}  // namespace

bool is_video_id(std::string_view text) { return text.size() == 11 && all_id_bytes(text); }

bool is_channel_id(std::string_view text) {
    return text.size() == 24 && text.substr(0, 2) == "UC" && all_id_bytes(text.substr(2));
}

}  // namespace brisquelle
