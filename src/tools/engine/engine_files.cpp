/*
 * Does the disk work for the engine: capped reads, new-file writes, folder creation, SHA-256
 * digests and staging folders. Failures come back as values rather than exceptions. Paths are
 * examined with lstat, so a link is judged as a link and not by its target. A staging folder
 * carries the id of the process that made it in its name, which lets the clean-up tell abandoned
 * folders from those in use. StagingFolder ties such a folder to a scope, so an early return
 * removes it.
 */
#include "tools/engine/engine_files.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <fmt/format.h>

#include "platform/files.h"

namespace brisquelle {
namespace {

// Bytes per read while hashing, so the memory needed does not grow with the file.
constexpr std::size_t kDigestChunk = 65536;

std::atomic<std::uint64_t> staging_counter{0};

// A null flag means that the caller offers no way to cancel.
bool cancelled(const CancelFlag* cancel) { return cancel != nullptr && cancel->load(); }

}  // namespace

Result<std::string> read_capped(const std::filesystem::path& path, std::uint64_t limit) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return system_error(errno);
    // A FIFO or a device would block or never end: only regular files are engine files.
    if (!S_ISREG(info.st_mode) || static_cast<std::uint64_t>(info.st_size) > limit) {
        return error("Fichier de moteur absent, lié ou trop volumineux.");
    }
    // Asks for one byte over the limit because the file may grow after lstat: with a limit of
    // 32768, a result of 32769 bytes shows that there is too much.
    auto bytes = read_file_prefix(path, limit + 1, FileLinks::Refuse);
    if (bytes && bytes->size() > limit) return error("Réponse trop volumineuse.");
    return bytes;
}

Status write_durable(const std::filesystem::path& path, std::string_view bytes) {
    return write_whole_file(path, bytes, FileCreation::New);
}

Status ensure_engine_dir(const std::filesystem::path& path) {
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    if (ec) return system_error(ec.value());
    struct stat info {};
    // create_directories can succeed on a link that leads to a folder; lstat sees the link itself,
    // so it is refused here.
    if (::lstat(path.c_str(), &info) != 0) return system_error(errno);
    if (!S_ISDIR(info.st_mode)) return error("Répertoire du moteur invalide.");
    return {};
}

Result<std::filesystem::path> make_staging_dir(const std::filesystem::path& engine_root) {
    // A name left by an earlier process that had this id is taken: the counter gives the next one.
    while (true) {
        const std::uint64_t n = staging_counter.fetch_add(1);
        std::filesystem::path folder = engine_root / fmt::format(".stage-{}-{}", ::getpid(), n);
        // mkdir tests and creates in one step, so two callers cannot both get the same folder.
        if (::mkdir(folder.c_str(), 0700) == 0) return folder;
        if (errno != EEXIST) return system_error(errno);
    }
}

void remove_dead_staging_dirs(const std::filesystem::path& engine_root) {
    std::error_code ec;
    std::filesystem::directory_iterator entries(engine_root, ec);
    for (; !ec && entries != std::filesystem::directory_iterator(); entries.increment(ec)) {
        const std::string name = entries->path().filename().string();
        // Signal 0 is not delivered; it only asks whether the process exists. EPERM means that it
        // does, under another user, so ESRCH alone lets the folder go.
        const auto owner = staging_dir_owner(name);
        // This process's own folders are in use; another's while it runs (a zombie counts as running).
        if (!owner || *owner == ::getpid() || ::kill(*owner, 0) == 0 || errno != ESRCH) continue;
        struct stat info {};
        if (::lstat(entries->path().c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) continue;
        std::error_code ignored;
        std::filesystem::remove_all(entries->path(), ignored);
    }
}

// For ".stage-4242-7" the text after the prefix is "4242-7", split at its first hyphen into "4242"
// and "7". ".stage-4242-7-1" is refused, as "7-1" is not all digits.
std::optional<pid_t> staging_dir_owner(std::string_view name) {
    constexpr std::string_view kPrefix = ".stage-";
    if (!name.starts_with(kPrefix)) return std::nullopt;
    name.remove_prefix(kPrefix.size());
    const auto hyphen = name.find('-');
    if (hyphen == std::string_view::npos) return std::nullopt;
    const auto digits = [](std::string_view text) {
        return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
    };
    const std::string_view pid = name.substr(0, hyphen);
    // Nine digits at most: 999999999 fits a 32-bit value, so neither stol nor the cast can
    // overflow.
    if (!digits(pid) || !digits(name.substr(hyphen + 1)) || pid.size() > 9) return std::nullopt;
    const long value = std::stol(std::string(pid));
    // Zero passes the digit test, but kill would take it as the caller's own process group.
    if (value <= 0) return std::nullopt;
    return static_cast<pid_t>(value);
}

Result<StagingFolder> StagingFolder::create(const std::filesystem::path& engine_root) {
    auto folder = make_staging_dir(engine_root);
    if (!folder) return std::move(folder).error();
    return StagingFolder(std::move(folder).value());
}

StagingFolder::~StagingFolder() {
    // Empty after a move or disown: another owner or place has the folder now.
    if (path_.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

Result<std::string> hash_engine_file(const std::filesystem::path& path, const CancelFlag* cancel) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return system_error(errno);
    if (!S_ISREG(info.st_mode)) return error("Fichier du moteur invalide.");
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.valid()) return system_error(errno);
    QCryptographicHash digest(QCryptographicHash::Sha256);
    std::string buffer(kDigestChunk, '\0');
    while (true) {
        // Tested before each chunk, so a cancellation waits for one read at most.
        if (cancelled(cancel)) return error("Chargement annulé.");
        const ssize_t got = ::read(fd.get(), buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR) continue;
            return system_error(errno);
        }
        if (got == 0) break;
        // Only the bytes just read count: after a short read the rest of the buffer still holds
        // older data.
        digest.addData(QByteArrayView(buffer.data(), got));
    }
    return digest.result().toHex().toStdString();
}

// Capitals are refused because digests are compared as plain strings and hash_engine_file produces
// lower case.
bool is_lower_hex_digest(std::string_view text) {
    if (text.size() != 64) return false;
    for (const char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

}  // namespace brisquelle
