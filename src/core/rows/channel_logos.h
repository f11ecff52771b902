#pragma once
// Decoded channel logos by channel id, for the rows built afterwards. Entries are never removed.

#include <QImage>

#include <string>
#include <unordered_map>

namespace brisquelle {

using ChannelLogoImages = std::unordered_map<std::string, QImage>;

// UI thread only; lives as long as the process.
ChannelLogoImages& channel_logo_images();

}  // namespace brisquelle
