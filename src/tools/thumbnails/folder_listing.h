#pragma once
// One pass over a folder's entries with what the cache rules need of each: name, kind, size and last-write time,
// read without following symbolic links.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"

namespace brisquelle {

struct FolderEntry {
    std::string name;
    std::filesystem::path path;
    std::uint64_t size = 0;
    std::int64_t modified_ns = 0;  // last-write time, nanoseconds since the Unix epoch
    bool directory = false;
    bool symbolic_link = false;
};

// The entries in listing order; an entry whose details cannot be read is left out. Fails only when the folder
// cannot be opened.
Result<std::vector<FolderEntry>> list_folder(const std::filesystem::path& folder);

// A name cut at its last dot; no dot gives the whole name as stem and an empty extension.
struct NameParts {
    std::string_view stem;
    std::string_view extension;
};
NameParts split_at_last_dot(std::string_view name);

// Wall-clock now in nanoseconds since the Unix epoch, on the same scale as FolderEntry::modified_ns.
std::int64_t wall_clock_ns();

}  // namespace brisquelle
