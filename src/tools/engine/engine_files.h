#pragma once
// Engine files on disk: capped reads, durable writes, engine folders, staging folders and file digests.
// Plain functions on the caller's thread; the only shared state is the staging counter (atomic).

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

#include "platform/result.h"
#include "tools/process/process_runner.h"

namespace brisquelle {

// The engine executable's file name, in the program folder, in each version folder and among the release assets.
inline constexpr std::string_view kEngineFileName = "yt-dlp";
inline constexpr std::string_view kManifestFileName = "SHA2-256SUMS";
inline constexpr std::string_view kSignatureFileName = "SHA2-256SUMS.sig";

inline constexpr std::uint64_t kManifestCap = 128 * 1024;
inline constexpr std::uint64_t kSignatureCap = 16 * 1024;
inline constexpr std::uint64_t kEngineFileCap = 64ull * 1024 * 1024;

// The file's bytes, refusing folders, links, non-regular files and files over `limit` bytes.
[[nodiscard]] Result<std::string> read_capped(const std::filesystem::path& path, std::uint64_t limit);

// Creates `path` as a new file (failing when it exists), writes all bytes and flushes them to disk.
[[nodiscard]] Status write_durable(const std::filesystem::path& path, std::string_view bytes);

// Creates the folder and its missing parents; the result must be a real folder, not a link.
[[nodiscard]] Status ensure_engine_dir(const std::filesystem::path& path);

// A new empty folder ".stage-{pid}-{n}" in `engine_root` (parents are not created); a name that exists already
// is passed over for the next n.
[[nodiscard]] Result<std::filesystem::path> make_staging_dir(const std::filesystem::path& engine_root);

// The process id in a staging folder's name (".stage-{pid}-{n}", both decimal), or nullopt for any other name.
std::optional<pid_t> staging_dir_owner(std::string_view name);

// Removes, with their contents, the staging folders in `engine_root` of processes that no longer run: what an
// operation killed midway left. Errors are ignored (a folder that stays is taken by no later name).
void remove_dead_staging_dirs(const std::filesystem::path& engine_root);

// Owns a staging folder: removes it with its contents when released, unless it was moved away (disown).
// Not thread-safe: one owner.
class StagingFolder {
public:
    [[nodiscard]] static Result<StagingFolder> create(const std::filesystem::path& engine_root);
    StagingFolder(StagingFolder&& other) noexcept : path_(std::move(other.path_)) { other.path_.clear(); }
    StagingFolder& operator=(StagingFolder&&) = delete;
    StagingFolder(const StagingFolder&) = delete;
    StagingFolder& operator=(const StagingFolder&) = delete;
    ~StagingFolder();

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(std::string_view name) const { return path_ / name; }
    // The folder now lives elsewhere (renamed into `versions`): nothing to remove.
    void disown() { path_.clear(); }

private:
    explicit StagingFolder(std::filesystem::path path) : path_(std::move(path)) {}
    std::filesystem::path path_;
};

// SHA-256 of a regular file as 64 lower-case hexadecimal digits; "Chargement annulé." once `cancel` is set.
[[nodiscard]] Result<std::string> hash_engine_file(const std::filesystem::path& path, const CancelFlag* cancel);

// Whether `text` is exactly 64 characters of 0-9 and a-f.
bool is_lower_hex_digest(std::string_view text);

}  // namespace brisquelle
