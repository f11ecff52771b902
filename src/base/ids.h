#pragma once
// Identifier checks that guard every video and channel id before it reaches a file name, a command line or SQL.

#include <string_view>

namespace brisquelle {

// 11 bytes, each an ASCII letter or digit, '-' or '_'.
bool is_video_id(std::string_view text);
// "UC" followed by 22 bytes, each an ASCII letter or digit, '-' or '_'.
bool is_channel_id(std::string_view text);

}  // namespace brisquelle
