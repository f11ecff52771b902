#include "volume.h"

#include <cstdio>
#include <cstdlib>

namespace diagnostics_tests {

namespace t = brisquelle::testing;

Ext4Volume::Ext4Volume(const std::string& size) : root_(dir_ / "volume") {
    fs::create_directories(root_);
    const fs::path image = dir_ / "volume.img";
    const bool made = t::run_command({"truncate", "-s", size, image.string()}).exit_code == 0 &&
                      t::run_command({"mkfs.ext4", "-q", "-F", "-U", kVolumeId, image.string()}).exit_code == 0;
    mounted_ = made && t::run_command({"mount", "-o", "loop", image.string(), root_.string()}).exit_code == 0;
    if (mounted_) {
        // mkfs.ext4 creates this folder; without it the root starts empty, as the plain folder
        // does.
        fs::remove_all(root_ / "lost+found");
        return;
    }
    std::printf("[ note ] no loop-mounted ext4 here: a findmnt stand-in on PATH answers for %s\n", root_.c_str());
    stand_in_bin_ = dir_ / "bin";
    fs::create_directories(stand_in_bin_);
    // The script ignores its arguments and prints kVolumeId, so environment() given another
    // identifier still produces a mismatch.
    t::write_file(stand_in_bin_ / "findmnt", "#!/bin/sh\nprintf 'ext4   " + kVolumeId + "\\n'\n");
    fs::permissions(stand_in_bin_ / "findmnt", fs::perms::owner_all);
}

Ext4Volume::~Ext4Volume() {
    // This body runs before dir_ is destroyed, so the image is unmounted while its folder still
    // exists.
    if (mounted_) t::run_command({"umount", root_.string()});
}

std::vector<std::string> Ext4Volume::environment(const std::string& volume_id) const {
    std::vector<std::string> env = {"BRISQUELLE_WORKSPACE_DIR=" + root_.string(),
                                    "BRISQUELLE_WORKSPACE_VOLUME_ID=" + volume_id};
    if (!stand_in_bin_.empty()) env.push_back("PATH=" + stand_in_bin_.string() + ":" + std::getenv("PATH"));
    return env;
}

}  // namespace diagnostics_tests
