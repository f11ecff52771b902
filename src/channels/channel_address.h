#pragma once
// Channel addresses as the user pastes them, checked from the text alone and turned into one canonical form.

#include <array>
#include <string>
#include <string_view>

#include "base/hosts.h"
#include "platform/result.h"

namespace brisquelle {

// The hosts a pasted channel address may name: the web host, the mobile host and the bare domain.
inline constexpr std::array<std::string_view, 3> kChannelAddressHosts = {hosts::kVideoSite, "m.youtube.com",
                                                                         "youtube.com"};
inline constexpr std::size_t kChannelAddressMaxBytes = 2048;

// "https://www.youtube.com" followed by "/@handle", "/channel/UC…", "/c/name" or "/user/name".
struct ChannelAddress {
    std::string url;

    friend bool operator==(const ChannelAddress&, const ChannelAddress&) = default;
};

// The one refusal message of parse_channel_address.
const std::string& channel_address_error();

// The canonical address, or channel_address_error(). Pure; thread-safe.
[[nodiscard]] Result<ChannelAddress> parse_channel_address(std::string_view text);

bool contains_at_sign(std::string_view bytes);

// "https://www.youtube.com/channel/{id}".
std::string channel_page_url(std::string_view channel_id);

}  // namespace brisquelle
