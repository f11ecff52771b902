#pragma once
// Channel questions asked of yt-dlp: flat listings of channel and video pages read back as one JSON document,
// with the identity checks that make a follow safe. Stateless; each call starts its own child. Thread-safe.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/video_entry.h"
#include "platform/result.h"
#include "tools/process/process_runner.h"

namespace brisquelle {

inline constexpr std::uint64_t kChannelListingTimeLimitSeconds = 35;
inline constexpr std::size_t kLatestVideoCount = 12;

struct ChannelIdentity {
    std::string id;        // "UC" and 22 characters
    std::string name;      // never empty: the id when the listing names nobody
    std::string logo_url;  // the uncropped avatar, or empty

    friend bool operator==(const ChannelIdentity&, const ChannelIdentity&) = default;
};

// Engines before the late-2023 networking rewrite have only the legacy HTTP handler and refuse the option that
// asks for it; a version that does not read as a date is taken as a current one.
bool engine_takes_legacy_handler_option(std::string_view engine_version);

// The listing's arguments: 19 without a start, 21 with "--playlist-start"; the handler pair only when
// `legacy_handler_option` is set.
std::vector<std::string> channel_listing_arguments(std::string_view url, std::optional<std::uint64_t> start,
                                                   std::uint64_t end, bool legacy_handler_option);

// Runs one listing with the engine in use (arguments chosen by its version) and parses its JSON.
[[nodiscard]] Result<nlohmann::json> run_channel_listing(std::string_view url, std::optional<std::uint64_t> start,
                                                         std::uint64_t end, const CancelFlag* cancel,
                                                         std::string_view invalid_json_message);

// The first `limit` (1..99) entries of a channel or video page.
[[nodiscard]] Result<nlohmann::json> list_channel_page(std::string_view url, std::uint64_t limit,
                                                       const CancelFlag* cancel);

[[nodiscard]] Result<ChannelIdentity> read_channel_identity(const nlohmann::json& listing,
                                                            std::optional<std::string_view> expected_id);

// The listing's videos, each given the expected channel id; a video of another channel refuses the whole listing.
[[nodiscard]] Result<std::vector<VideoEntry>> collect_channel_videos(const nlohmann::json& listing,
                                                                     std::string_view expected_id);

[[nodiscard]] Result<ChannelIdentity> resolve_channel_address(std::string_view address, const CancelFlag* cancel);

// At most the 12 newest videos of the channel's videos tab.
[[nodiscard]] Result<std::vector<VideoEntry>> fetch_channel_latest_videos(std::string_view channel_id,
                                                                          const CancelFlag* cancel);

}  // namespace brisquelle
