/*
 * Prepares a new output folder below the configured root and lets files be created in it once
 * findmnt has confirmed the volume. open_guarded_folder walks down from the root one descriptor at
 * a time, passes the finished path to check_diagnostics_output_volume, then compares that path
 * with the descriptor it still holds. The GuardedFolder it returns keeps this descriptor and the
 * device number, and later files and subfolders start from them instead of resolving the path
 * again. Refusals share one fixed text, while failed system calls keep the system's own.
 */
#include "platform/diagnostics_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <sstream>

#include "platform/captured_run.h"
#include "platform/process.h"

namespace brisquelle {
namespace {

namespace fs = std::filesystem;

Error refused() { return error(std::string(kOutputRefused)); }

// The folders made by one open_guarded_folder, undone deepest first when the output is not kept.
struct MadeFolders {
    std::vector<std::pair<int, std::string>> entries;  // (parent descriptor, name); descriptors owned by `levels`
    ~MadeFolders() {
        // AT_REMOVEDIR removes only empty folders, so a child has to go before its parent; a
        // folder that something else has filled meanwhile stays.
        for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
            ::unlinkat(it->first, it->second.c_str(), AT_REMOVEDIR);
        }
    }
};

}  // namespace

DiagnosticsOutput read_diagnostics_output() {
    DiagnosticsOutput output;
    // A relative path is dropped here, which leaves the root empty, and open_guarded_folder then
    // refuses before it touches the disk.
    if (const char* dir = std::getenv("BRISQUELLE_WORKSPACE_DIR"); dir != nullptr && fs::path(dir).is_absolute()) {
        output.root = dir;
    }
    if (const char* id = std::getenv("BRISQUELLE_WORKSPACE_VOLUME_ID"); id != nullptr) output.volume_id = id;
    return output;
}

const DiagnosticsOutput& diagnostics_output() {
    static const DiagnosticsOutput output = read_diagnostics_output();
    return output;
}

bool volume_words_match(std::string_view findmnt_output, std::string_view fstype, std::string_view volume_id) {
    if (volume_id.size() != 36) return false;
    // Split on ASCII white space: a word holding bytes that are not UTF-8 equals neither expected word, before
    // or after their replacement, so the bytes are compared as they came.
    std::istringstream words{std::string(findmnt_output)};
    std::string first, second, third;
    // The third read has to fail: "ext4 <id> more" is rejected, and so is a lone "ext4" from a
    // volume without a UUID.
    if (!(words >> first >> second) || (words >> third)) return false;
    return first == fstype && second == volume_id;
}

GuardVerdict check_diagnostics_output_volume(const fs::path& folder, const DiagnosticsOutput& output) {
    // A program that cannot be found or started, and a run past its bounds, are reported with their text.
    auto run = run_captured({.argv = {"findmnt", "-n", "-T", folder.string(), "-o", "FSTYPE,UUID"}});
    if (!run) return {GuardOutcome::NotRunnable, run.error().message};
    // A run ended by a signal has no exit code; the empty optional compares unequal to 0, so it is
    // refused just like a non-zero exit.
    if (exit_code_of(run->wait_status) != 0 ||
        !volume_words_match(run->standard_output, output.volume_fstype, output.volume_id)) {
        return {GuardOutcome::Refused, {}};
    }
    return {GuardOutcome::Passed, {}};
}

Status GuardedFolder::write_new_file(std::string_view name, std::string_view bytes) const {
    if (!fd_.valid()) return error("Dossier de sortie fermé");
    const std::string file(name);
    UniqueFd out(::openat(fd_.get(), file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (!out.valid()) return system_error(errno);
    if (auto written = write_all_bytes(out.get(), bytes); !written) return written;
    // Closed by hand because close can still report a write error, which the destructor would
    // drop. release() comes first so the destructor does not close the same number again.
    if (::close(out.release()) != 0) return system_error(errno);
    return {};
}

Result<GuardedFolder> GuardedFolder::make_subfolder(std::string_view name) const {
    if (!fd_.valid()) return error("Dossier de sortie fermé");
    const std::string folder(name);
    if (::mkdirat(fd_.get(), folder.c_str(), 0755) != 0) return system_error(errno);
    UniqueFd inner(::openat(fd_.get(), folder.c_str(), O_DIRECTORY | O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!inner.valid()) return system_error(errno);
    struct stat info {};
    if (::fstat(inner.get(), &info) != 0) return system_error(errno);
    // The device can differ if something was mounted on the new folder between mkdirat and openat.
    if (info.st_dev != device_) return refused();
    GuardedFolder sub;
    sub.path_ = path_ / folder;
    sub.fd_ = std::move(inner);
    sub.device_ = device_;
    return sub;
}

Status write_all_bytes(int fd, std::string_view bytes) {
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) continue;
        // A return of 0 sets no errno and would repeat forever if retried, so it is reported as
        // EIO.
        if (n <= 0) return system_error(n < 0 ? errno : EIO);
        written += static_cast<std::size_t>(n);
    }
    return {};
}

Result<GuardedFolder> open_guarded_folder(const DiagnosticsOutput& output,
                                          std::initializer_list<std::string_view> parents, std::string_view leaf) {
    if (output.root.empty() || !output.root.is_absolute()) return refused();
    std::vector<UniqueFd> levels;
    // Opened without O_NOFOLLOW, unlike the levels below: the root itself may be a link, and the
    // device it leads to is the one each level is compared with.
    levels.emplace_back(::open(output.root.c_str(), O_DIRECTORY | O_RDONLY | O_CLOEXEC));
    if (!levels.back().valid()) return system_error(errno);
    struct stat root_info {};
    if (::fstat(levels.back().get(), &root_info) != 0) return system_error(errno);

    std::vector<std::string_view> names(parents);
    names.push_back(leaf);
    // Declared after `levels` so that it is destroyed first, while the parent descriptors its
    // unlinkat calls need are still open. Each early return below triggers that removal.
    MadeFolders made;
    fs::path path = output.root;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string name(names[i]);
        const bool is_leaf = i + 1 == names.size();
        const int parent = levels.back().get();
        // An existing parent is accepted but not recorded, so undoing leaves it alone: with
        // parents a and b where a already exists, only b and the leaf are entered. An existing
        // leaf is an error.
        if (::mkdirat(parent, name.c_str(), 0755) == 0) {
            made.entries.emplace_back(parent, name);
        } else if (errno != EEXIST || is_leaf) {
            return system_error(errno);
        }
        UniqueFd next(::openat(parent, name.c_str(), O_DIRECTORY | O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
        if (!next.valid()) {
            // Saved because fstatat may overwrite errno. The entry is looked at again since the
            // open's errno alone does not reliably tell a link, which is refused, from an ordinary
            // file, which keeps the system's text.
            const int cause = errno;
            struct stat entry {};
            if (::fstatat(parent, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(entry.st_mode)) {
                return refused();
            }
            return system_error(cause);
        }
        struct stat info {};
        if (::fstat(next.get(), &info) != 0) return system_error(errno);
        if (info.st_dev != root_info.st_dev) return refused();  // a mount point on the way
        levels.push_back(std::move(next));
        path /= name;
    }

    const GuardVerdict verdict = check_diagnostics_output_volume(path, output);
    if (verdict.outcome == GuardOutcome::NotRunnable) return error(verdict.error_text);
    if (verdict.outcome == GuardOutcome::Refused) return refused();
    // findmnt was given a path: it must still name the folder held open.
    struct stat held {}, named {};
    if (::fstat(levels.back().get(), &held) != 0 || ::stat(path.c_str(), &named) != 0 ||
        held.st_dev != named.st_dev || held.st_ino != named.st_ino) {
        return refused();
    }
    // Emptying the list disarms the removal, so this has to stay after the last check that can
    // fail.
    made.entries.clear();  // kept
    GuardedFolder folder;
    folder.path_ = std::move(path);
    folder.fd_ = std::move(levels.back());
    folder.device_ = held.st_dev;
    return folder;
}

std::string unix_nanoseconds_text() {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(since).count();
    return std::to_string(nanos < 0 ? 0 : nanos);
}

}  // namespace brisquelle
