#pragma once
// A diagnostics volume for the console tests: a loop-mounted ext4 image with a known identifier where the
// machine allows it, else a plain folder and a findmnt stand-in on PATH that answers the same two words.

#include <filesystem>
#include <string>
#include <vector>

#include "fixtures/fixtures.h"

namespace diagnostics_tests {

namespace fs = std::filesystem;

inline const std::string kVolumeId = "6f1c2a3b-4d5e-4f60-8a7b-9c0d1e2f3a4b";

class Ext4Volume {
public:
    // `size` as truncate reads it; the image is sparse until written.
    explicit Ext4Volume(const std::string& size = "16M");
    ~Ext4Volume();
    Ext4Volume(const Ext4Volume&) = delete;
    Ext4Volume& operator=(const Ext4Volume&) = delete;

    const fs::path& root() const { return root_; }
    bool real_mount() const { return mounted_; }
    // The environment of a run writing to this volume, expecting `volume_id`.
    std::vector<std::string> environment(const std::string& volume_id = kVolumeId) const;

private:
    brisquelle::testing::TempDir dir_;
    fs::path root_, stand_in_bin_;
    bool mounted_ = false;
};

using brisquelle::testing::TmpfsMount;

}  // namespace diagnostics_tests
