#pragma once
// Atom feeds as the video site writes them, for the reader, the refresh and the benchmark.

#include <cstdint>
#include <string>
#include <vector>

namespace channel_tests {

inline constexpr const char* kFollowedId = "UCabcdefghijklmnopqrstuv";

struct FeedEntry {
    std::string video_id;
    std::string published = "2024-05-01T10:00:00+00:00";
    std::string title = "Titre";
    std::string channel_id = kFollowedId;
    std::string extra;  // more markup inside the entry
};

inline constexpr std::int64_t kNewest = 1714557600;  // 2024-05-01T10:00:00Z

// "2024-05-01T10:00:00Z" of a Unix time of 1970 or later.
std::string rfc3339(std::int64_t unix_seconds);

// Entries with ids "{prefix}0…0{index}" (11 bytes), published one hour apart going back from `newest`.
std::vector<FeedEntry> numbered_entries(int count, const std::string& prefix = "vid", std::int64_t newest = kNewest);

std::string feed_document(const std::vector<FeedEntry>& entries, const std::string& feed_channel = "abcdefghijklmnopqrstuv",
                          const std::string& head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>");

}  // namespace channel_tests
