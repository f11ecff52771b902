#pragma once
// Channel logos: downloaded with curl, decoded and fitted into 96 × 96, stored as PNG under "channel-logos",
// and the folder trimmed to 16 MiB of logo files after each store.

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

#include "platform/result.h"
#include "tools/process/process_runner.h"
#include "tools/thumbnails/folder_listing.h"
#include "tools/thumbnails/thumbnail_types.h"

namespace brisquelle {

inline constexpr std::uint64_t kLogoFolderBudget = 16'777'216;  // 16 MiB

// The local data folder's "channel-logos".
std::filesystem::path channel_logo_folder();

// The entries named "{channel id}.png", in listing order.
std::vector<FolderEntry> list_png_files(const std::vector<FolderEntry>& listing);

// Removes logo files, those stored longest ago first, until at most `budget` bytes of them remain.
Status trim_logo_folder(const std::filesystem::path& folder, std::uint64_t budget = kLogoFolderBudget);

// The curl arguments of one logo download (without the runner's certificate prefix).
std::vector<std::string> logo_curl_arguments(std::string_view address, const std::string& temporary_path);

// Downloads the logo into `temporary_path`, checks and decodes it, re-encodes it there as PNG, moves it over
// `logo_path` and trims the folder. The caller checked the address and removes the temporary file afterwards.
Result<DecodedImage> fetch_channel_logo(std::string_view address, const std::filesystem::path& temporary_path,
                                        const CancelFlag* cancel, const std::filesystem::path& logo_path,
                                        const std::filesystem::path& logo_folder);

}  // namespace brisquelle
