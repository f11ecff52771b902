#pragma once
// Installed versions and releases signed by a per-run key, for the engine store and updater tests.

#include <filesystem>
#include <string>

#include "fixtures/fixtures.h"
#include "tools/engine/engine_store.h"

namespace brisquelle::engine_testing {

namespace fs = std::filesystem;

// A small engine: answers --version with `version` and lists the two YouTube extractors (unless told not to).
std::string engine_script(const std::string& version, bool youtube_extractors = true);

std::string sha256_hex(const std::string& bytes);

// One release as the service publishes it: its engine file, SHA2-256SUMS naming it, and the manifest's signature.
struct SignedRelease {
    std::string version;
    std::string engine;
    std::string digest;
    std::string manifest;
    std::string signature;
    Release release() const { return {version, digest}; }
};
SignedRelease make_release(const testing::GpgKey& key, const std::string& version, bool youtube_extractors = true);

// Places the release under versions/ of `root` as an install leaves it; returns its folder.
fs::path install_version(const fs::path& root, const SignedRelease& release);

// A store setup on `root` with the test key and the provided engine `provided`.
EngineStoreSetup test_setup(const fs::path& root, const fs::path& provided, const testing::GpgKey& key);

// A provided engine answering `version`, written as `folder`/yt-dlp.
fs::path write_provided_engine(const fs::path& folder, const std::string& version);

// The release service's answers for `release`: the latest-release JSON on the API host, the manifest and its
// signature on the web host, and the engine file redirected to an asset host, which serves `served_engine`.
std::vector<testing::SiteCase> release_cases(const SignedRelease& release, const std::string& served_engine);

}  // namespace brisquelle::engine_testing
