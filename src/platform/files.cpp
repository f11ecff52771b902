#include "platform/files.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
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
    return sync_opened(folder.empty() ? std::filesystem::path(".") : folder, O_RDONLY | O_DIRECTORY);
}

Status replace_file_durably(const std::filesystem::path& source, const std::filesystem::path& target) {
    if (auto synced = sync_file(source); !synced) return synced;
    if (::rename(source.c_str(), target.c_str()) != 0) return system_error(errno);
    return sync_folder(target.parent_path());
}

}  // namespace brisquelle
