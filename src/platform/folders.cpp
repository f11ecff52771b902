#include "platform/folders.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files.h"

namespace brisquelle {
namespace {

constexpr const char* kProductFolder = "Brisquelle";

// The variable's value when it holds an absolute path.
std::optional<std::filesystem::path> absolute_env(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || value[0] != '/') return std::nullopt;
    return std::filesystem::path(value);
}

std::optional<std::filesystem::path> first_folder(const char* primary, const char* xdg, const char* home_suffix) {
    if (auto path = absolute_env(primary)) return *path / kProductFolder;
    if (auto path = absolute_env(xdg)) return *path / kProductFolder;
    if (auto home = absolute_env("HOME")) return *home / home_suffix / kProductFolder;
    return std::nullopt;
}

// A folder of the temporary folder that only this user can enter: created 0700, and refused when it exists
// as anything else (a link, another owner, wider rights), so no other user can plant files in it.
std::filesystem::path private_temporary_folder() {
    const std::string base = std::string(kProductFolder) + "-" + std::to_string(::getuid());
    const std::filesystem::path folder = temporary_folder() / base;
    if (::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST) {
        struct stat info{};
        if (::lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::getuid() &&
            (info.st_mode & 077) == 0) {
            return folder / kProductFolder;
        }
    }
    // Someone else holds the name: fall back to a fresh folder that mkdtemp makes private.
    std::string pattern = (temporary_folder() / (base + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) != nullptr) return std::filesystem::path(pattern) / kProductFolder;
    return folder / kProductFolder;
}

}  // namespace

Result<std::filesystem::path> own_executable_path() {
    std::error_code ec;
    auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return Error{ec.message(), ec.value()};
    return path;
}

Result<std::filesystem::path> program_folder() {
    auto exe = own_executable_path();
    if (!exe) return exe;
    return exe->parent_path();
}

Result<std::filesystem::path> roaming_data_dir() {
    if (auto folder = first_folder("APPDATA", "XDG_DATA_HOME", ".local/share")) return *folder;
    return Error{"Dossier AppData introuvable"};
}

std::filesystem::path local_data_dir() {
    if (auto folder = first_folder("LOCALAPPDATA", "XDG_CACHE_HOME", ".cache")) return *folder;
    return private_temporary_folder();
}

void close_data_folders_to_others() {
    std::vector<std::filesystem::path> folders = {local_data_dir()};
    if (auto roaming = roaming_data_dir()) folders.push_back(std::move(*roaming));
    for (const auto& folder : folders) {
        UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        struct stat info {};
        if (!fd.valid() || ::fstat(fd.get(), &info) != 0 || info.st_uid != ::getuid()) continue;
        if ((info.st_mode & 077) != 0) (void)::fchmod(fd.get(), info.st_mode & 0700);
    }
}

std::filesystem::path temporary_folder() {
    if (auto path = absolute_env("TMPDIR")) return *path;
    return "/tmp";
}

}  // namespace brisquelle
