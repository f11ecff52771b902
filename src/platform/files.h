#pragma once
// File descriptors and durable file operations.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <utility>

#include "platform/result.h"

namespace brisquelle {

// Owns one file descriptor and closes it when released.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        if (this != &other) reset(std::exchange(other.fd_, -1));
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd() { reset(); }

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    int release() { return std::exchange(fd_, -1); }
    void reset(int fd = -1);

private:
    int fd_ = -1;
};

// The system's text for an errno value ("No such file or directory").
std::string system_error_text(int errno_value);
Error system_error(int errno_value);

// fsync of an open file, of a file by path, and of a folder (so a rename in it is on disk).
Status sync_fd(int fd);
Status sync_file(const std::filesystem::path& path);
Status sync_folder(const std::filesystem::path& folder);

// Moves `source` over `target` in one step: fsync of the source, rename(2), fsync of the target's folder.
// On failure the error carries errno and the system's text; the source is left where it was.
Status replace_file_durably(const std::filesystem::path& source, const std::filesystem::path& target);

enum class FileLinks { Follow, Refuse };

// At most `limit` bytes of a regular file: the whole file when it is shorter. The open does not block, so a
// FIFO in its place cannot stall the reader. Errors carry errno: ELOOP for a link that is refused, EINVAL
// with "Ce n’est pas un fichier ordinaire" for anything but a regular file, else the system's text.
[[nodiscard]] Result<std::string> read_file_prefix(const std::filesystem::path& path, std::uint64_t limit,
                                                   FileLinks links = FileLinks::Follow);

enum class FileCreation { New, Replace };

// Writes all of `bytes` to `path` and flushes them to disk. New fails when the file exists; Replace truncates
// it. A link at `path` is refused either way.
[[nodiscard]] Status write_whole_file(const std::filesystem::path& path, std::string_view bytes,
                                      FileCreation creation, mode_t mode = 0644);

}  // namespace brisquelle
