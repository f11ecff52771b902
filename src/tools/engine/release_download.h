#pragma once
// Fetching one file of the engine's release service with curl, following its redirects one checked hop at a time.

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "platform/result.h"
#include "tools/process/process_runner.h"
#include "tools/web/web_address.h"

namespace brisquelle {

// "https", no user name or password, no port, and one of the release service's four hosts.
bool is_release_address(const WebAddress& address);

// Most requests for one file: the first and up to three redirects.
inline constexpr int kMostReleaseRequests = 4;

// Downloads `address` into `output` (between 1 byte and `size_cap` on success). Every address, the first and each
// redirect target, must be https on one of the release hosts without credentials or port. On failure the output
// may hold partial or unrelated bytes. Blocks a worker thread, at most 62 s per request.
[[nodiscard]] Status download_release_file(std::string_view address, const std::filesystem::path& output,
                                           std::uint64_t size_cap, const CancelFlag* cancel);

}  // namespace brisquelle
