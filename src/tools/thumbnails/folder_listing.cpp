/*
 * Reads a folder into plain records, cuts file names into stem and extension, and gives the
 * current time on the scale of the records' write times, so that ages can be subtracted directly.
 */
#include "tools/thumbnails/folder_listing.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <time.h>

#include "platform/files.h"

namespace brisquelle {

Result<std::vector<FolderEntry>> list_folder(const std::filesystem::path& folder) {
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
    if (!dir) return system_error(errno);
    std::vector<FolderEntry> entries;
    while (true) {
        errno = 0;
        const dirent* item = ::readdir(dir.get());
        if (item == nullptr) break;
        const std::string_view name = item->d_name;
        if (name == "." || name == "..") continue;
        struct stat info {};
        // The lookup is relative to the open directory and describes a link itself, not its
        // target. An entry deleted since readdir returned it fails here and is skipped.
        if (::fstatat(::dirfd(dir.get()), item->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
        entries.push_back(FolderEntry{
            std::string(name), folder / std::string(name), static_cast<std::uint64_t>(info.st_size),
            static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec,
            S_ISDIR(info.st_mode), S_ISLNK(info.st_mode)});
    }
    return entries;
}

// Both parts are views into the name, which must outlive them. "a.b.png" gives "a.b" and "png".
NameParts split_at_last_dot(std::string_view name) {
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos) return {name, {}};
    return {name.substr(0, dot), name.substr(dot + 1)};
}

std::int64_t wall_clock_ns() {
    timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

}  // namespace brisquelle
