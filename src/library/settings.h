#pragma once
// The four settings rows of the library: autoplay, home_discover, history, buffer_seconds. No other key is used.
// Each is described once, by its stored form below; the window's side of each is the core's settings table.

#include <string_view>

#include "library/database.h"

namespace brisquelle {

// How one setting is stored. A value is a whole number: a switch is 1 or 0, the buffer its seconds.
struct StoredSetting {
    std::string_view key;
    std::string_view missing;   // what a missing row reads as
    // A failed read reads as missing; otherwise its failure is returned. A row whose value is not text always
    // reads as missing.
    bool unreadable_is_missing;
    unsigned (*parse)(std::string_view stored);
};

// 1 for exactly "1", 0 for any other text.
unsigned parse_switch(std::string_view stored);
// 15, 30 or 60 (an optional '+', then decimal digits); any other text gives 30.
unsigned parse_buffer_seconds(std::string_view stored);

inline constexpr StoredSetting kAutoplaySetting{"autoplay", "1", true, parse_switch};
inline constexpr StoredSetting kHomeDiscoverSetting{"home_discover", "1", true, parse_switch};
inline constexpr StoredSetting kHistorySetting{"history", "1", false, parse_switch};
inline constexpr StoredSetting kBufferSecondsSetting{"buffer_seconds", "30", false, parse_buffer_seconds};

// The parsed value of a setting; a read failure as the setting says.
Result<unsigned> read_setting_value(const LibraryConnection& db, const StoredSetting& setting);
// Stores `value` as its decimal text.
Status write_setting_value(const LibraryConnection& db, const StoredSetting& setting, unsigned value);

// 15, 30 or 60; a missing row or any other stored value gives 30. A read failure is returned.
Result<unsigned> read_buffer_seconds(const LibraryConnection& db);
// A switch whose unreadable row reads as missing (autoplay, home_discover): on for exactly "1", off for any
// other value, on when missing or unreadable.
bool read_flag_setting(const LibraryConnection& db, const StoredSetting& setting);
// On for exactly "1"; a missing row, or one whose value is not text, counts as "1". A read failure is returned.
Result<bool> read_history_enabled(const LibraryConnection& db);

// Stores "1" or "0" for a switch.
Status write_setting(const LibraryConnection& db, const StoredSetting& setting, bool on);
Status write_history_enabled(const LibraryConnection& db, bool on);
// `seconds` is one of 15, 30, 60.
Status write_buffer_seconds(const LibraryConnection& db, unsigned seconds);

}  // namespace brisquelle
