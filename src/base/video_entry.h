#pragma once

#include <cstddef>
#include <string>

namespace brisquelle {

// Titles and channel names come from outside: where they enter (and where the library's are read), longer ones
// are cut to these many characters, which no real title or name reaches (the site's own limits are 100 characters
// for a title, fewer for a name).
inline constexpr std::size_t kVideoTitleMaxCharacters = 300;
inline constexpr std::size_t kChannelNameMaxCharacters = 200;

// One video as the workers, the readers and the library pass it around. Moved between threads by value.
struct VideoEntry {
    std::string id;          // 11 bytes of [A-Za-z0-9_-]
    std::string title;
    std::string channel;
    std::string thumbnail;   // URL
    std::string duration;    // label
    std::string channel_id;  // as the source gave it, not checked
    std::string views;       // views label, or audience label for a live
    std::string secondary;   // second line (search: the description cut to 240 characters)
    bool live = false;

    friend bool operator==(const VideoEntry&, const VideoEntry&) = default;
};

}  // namespace brisquelle
