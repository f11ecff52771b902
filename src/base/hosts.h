#pragma once
// The outside hosts the program speaks to, all over HTTPS through curl.

#include <array>
#include <string_view>

namespace brisquelle::hosts {

inline constexpr std::string_view kVideoSite = "www.youtube.com";     // watch pages, channel pages, feeds
inline constexpr std::string_view kThumbnails = "i.ytimg.com";        // "/vi/{id}/hqdefault.jpg"
inline constexpr std::array<std::string_view, 3> kChannelLogos = {"yt3.ggpht.com", "yt3.googleusercontent.com",
                                                                  "yt4.ggpht.com"};

// The engine's release service: its API host, its web host (which serves the release files) and the two
// asset-download hosts to which the web host redirects.
inline constexpr std::string_view kReleaseApi = "api.github.com";
inline constexpr std::string_view kReleaseWeb = "github.com";
inline constexpr std::array<std::string_view, 4> kReleaseHosts = {
    "github.com", "api.github.com", "objects.githubusercontent.com", "release-assets.githubusercontent.com"};

}  // namespace brisquelle::hosts
