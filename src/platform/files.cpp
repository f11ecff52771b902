/*
 * Wraps the POSIX file calls so that a failure comes back as an Error holding errno and its text,
 * while UniqueFd closes descriptors on early returns. Calls interrupted by a signal are retried in
 * the read, write and fsync loops. Durability rests on order: contents are synced before a rename
 * exposes them, and the folder after it.
 */
#include "platform/files.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace brisquelle {

void UniqueFd::reset(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
}

std::string system_error_text(int errno_value) {
    char buffer[256];
    // GNU strerror_r returns the text, which may or may not live in the buffer.
    return strerror_r(errno_value, buffer, sizeof buffer);
}

Error system_error(int errno_value) { return Error{system_error_text(errno_value), errno_value}; }

Status sync_fd(int fd) {
    while (::fsync(fd) != 0) {
        if (errno != EINTR) return system_error(errno);
    }
    return {};
}

static Status sync_opened(const std::filesystem::path& path, int flags) {
    UniqueFd fd(::open(path.c_str(), flags | O_CLOEXEC));
    if (!fd.valid()) return system_error(errno);
    return sync_fd(fd.get());
}

Status sync_file(const std::filesystem::path& path) { return sync_opened(path, O_RDONLY); }

Status sync_folder(const std::filesystem::path& folder) {
    // The parent path of a bare name such as "a.txt" is empty, and open fails on an empty path, so
    // the current folder is named explicitly.
    return sync_opened(folder.empty() ? std::filesystem::path(".") : folder, O_RDONLY | O_DIRECTORY);
}

Status replace_file_durably(const std::filesystem::path& source, const std::filesystem::path& target) {
    // Has to precede the rename: otherwise a crash could leave the target's name on contents that
    // never reached the disk.
    if (auto synced = sync_file(source); !synced) return synced;
    if (::rename(source.c_str(), target.c_str()) != 0) return system_error(errno);
    return sync_folder(target.parent_path());
}

Result<std::string> read_file_prefix(const std::filesystem::path& path, std::uint64_t limit, FileLinks links) {
    const int no_follow = links == FileLinks::Refuse ? O_NOFOLLOW : 0;
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | no_follow));
    if (!fd.valid()) return system_error(errno);
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) return system_error(errno);
    // Tested on the open descriptor, not the path, so the file checked is the file read.
    if (!S_ISREG(info.st_mode)) return Error{"Ce n’est pas un fichier ordinaire", EINVAL};
    std::string bytes;
    // Sized to the file as it stands (a file of /proc reports 0 and grows as it is read).
    bytes.reserve(std::min<std::uint64_t>(limit, static_cast<std::uint64_t>(std::max<off_t>(info.st_size, 0))));
    std::array<char, 65536> chunk;
    while (bytes.size() < limit) {
        // Keeps the last read within the limit: with a limit of 70000, a full first read of 65536
        // leaves 4464 to ask for.
        const std::size_t want = std::min<std::uint64_t>(chunk.size(), limit - bytes.size());
        const ssize_t got = ::read(fd.get(), chunk.data(), want);
        if (got < 0) {
            if (errno == EINTR) continue;
            return system_error(errno);
        }
        if (got == 0) break;
        bytes.append(chunk.data(), static_cast<std::size_t>(got));
    }
    return bytes;
}

Status write_whole_file(const std::filesystem::path& path, std::string_view bytes, FileCreation creation,
                        mode_t mode) {
    const int how = creation == FileCreation::New ? O_EXCL : O_TRUNC;
    UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | how, mode));
    if (!fd.valid()) return system_error(errno);
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t put = ::write(fd.get(), bytes.data() + written, bytes.size() - written);
        if (put < 0) {
            if (errno == EINTR) continue;
            return system_error(errno);
        }
        written += static_cast<std::size_t>(put);
    }
    // Synced while the descriptor is open, since close alone does not force the data to disk.
    if (auto synced = sync_fd(fd.get()); !synced) return synced;
    // Released first, so the destructor cannot close a number that another thread may have been
    // given since.
    if (::close(fd.release()) != 0) return system_error(errno);
    return {};
}

}  // namespace brisquelle
