#pragma once
// The four settings rows of the library: autoplay, home_discover, history, buffer_seconds. No other key is used.

#include <string_view>

#include "library/database.h"

namespace brisquelle {

inline constexpr std::string_view kAutoplaySetting = "autoplay";
inline constexpr std::string_view kHomeDiscoverSetting = "home_discover";

// 15, 30 or 60; a missing row or any other stored value gives 30. A read failure is returned.
Result<unsigned> read_buffer_seconds(const LibraryConnection& db);
// autoplay or home_discover: on for exactly "1", off for any other value, on when missing or unreadable.
bool read_flag_setting(const LibraryConnection& db, std::string_view key);
// On for exactly "1"; a missing row counts as "1". A read failure is returned.
Result<bool> read_history_enabled(const LibraryConnection& db);

// Stores "1" or "0" under `key` (autoplay or home_discover).
Status write_setting(const LibraryConnection& db, std::string_view key, bool on);
Status write_history_enabled(const LibraryConnection& db, bool on);
// `seconds` is one of 15, 30, 60.
Status write_buffer_seconds(const LibraryConnection& db, unsigned seconds);

}  // namespace brisquelle
