#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace brisquelle {

// What one extraction found for a video: the addresses to open, the headers to send with them and the
// watch-page labels. Moved by value from the extraction thread to the UI thread.
struct StreamInfo {
    std::optional<double> announced_start;  // Unix seconds at which an upcoming live becomes available
    std::string video_url;                  // video stream, or the single combined stream; "https://..."
    std::vector<std::string> headers;       // "Name: value" lines sent with both stream addresses
    std::vector<std::string> qualities;     // "Auto" first, then those of "360p" "480p" "720p" "1080p" offered
    std::string views;                      // views label (the audience of a live), or empty
    std::string date;                       // upload-date label ("5 mars 2024"), or empty
    std::string description;                // at most 4,000 characters
    std::string followers;                  // "{} abonnés", or empty
    std::string channel_id;                 // as yt-dlp gives it, or empty
    std::optional<std::string> audio_url;   // separate audio stream; absent when the video carries the sound
    // Summary of the chosen formats: "active_live", "video", "audio", "selection", "separate_audio".
    nlohmann::ordered_json selection = nlohmann::ordered_json::object();
    std::uint32_t height = 0;  // height of the video stream obtained; 0 when yt-dlp does not say

    bool active_live() const {
        auto it = selection.find("active_live");
        return it != selection.end() && it->is_boolean() && it->get<bool>();
    }
};

}  // namespace brisquelle
