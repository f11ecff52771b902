#pragma once
// The recorded yt-dlp answers under tests/tools/youtube/data.

#include <string>

#include "fixtures/fixtures.h"

namespace youtube_test {

inline std::string data_file(const std::string& name) {
    return brisquelle::testing::read_file(brisquelle::testing::source_dir() / "tests/tools/youtube/data" / name);
}

}  // namespace youtube_test
