#pragma once
// The world a long session browses: searches whose answers grow by 24 up to 96 results, channels with pages of
// videos, feeds and logos, and playable clips. Every video has its own thumbnail, a distinct real picture of
// 480 × 360 (JPEG), so that what decoded pictures cost shows. Pictures and clips are made by ffmpeg once and kept
// in a cache folder between runs; the answers of the stub engine are files of a scratch folder.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "fixtures/fixtures.h"

namespace brisquelle::long_session {

namespace fs = std::filesystem;

struct Video {
    std::string id, title, channel_id, channel;
    int picture = 0;  // index of its thumbnail
    int clip = 0;     // index of the clip it plays
};

struct Channel {
    std::string id, name;
    std::vector<int> videos;  // indexes into SessionWorld::videos(), newest first
    bool followed = false;    // in the library when the session starts
};

struct Query {
    std::string text;  // typed as is: ASCII letters and blanks
    std::vector<int> results;
};

class SessionWorld {
public:
    // Builds the catalogue and makes the pictures and clips missing from `cache`; the answers go to `scratch`.
    SessionWorld(const fs::path& cache, const fs::path& scratch);

    const std::vector<Video>& videos() const { return videos_; }
    const std::vector<Channel>& channels() const { return channels_; }
    const std::vector<Query>& queries() const { return queries_; }

    // What the site serves: thumbnails, logos, feeds and clips.
    std::vector<testing::SiteCase> site_cases() const;
    // What the stub engine answers (clips at the site on `port`), for an engine of version `engine_version`.
    std::vector<testing::StubRule> stub_rules(int port, const std::string& engine_version) const;
    // A library with the followed channels, a history and favourites.
    void seed_library(const fs::path& library) const;

private:
    void make_pictures() const;
    void make_clips();
    std::string write_answer(const std::string& name, const std::string& json) const;
    std::string clip_path(int clip) const;

    fs::path cache_, scratch_;
    std::vector<Video> videos_;
    std::vector<Channel> channels_;
    std::vector<Query> queries_;
    std::vector<int> home_pool_;
    std::vector<fs::path> clips_;
    std::int64_t expire_;  // of the clips' addresses
};

}  // namespace brisquelle::long_session
