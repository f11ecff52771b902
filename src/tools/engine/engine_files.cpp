#include "tools/engine/engine_files.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <fmt/format.h>

#include "platform/files.h"

namespace brisquelle {
namespace {

constexpr std::size_t kDigestChunk = 65536;

std::atomic<std::uint64_t> staging_counter{0};

bool cancelled(const CancelFlag* cancel) { return cancel != nullptr && cancel->load(); }

}  // namespace

Result<std::string> read_capped(const std::filesystem::path& path, std::uint64_t limit) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return system_error(errno);
    // A FIFO or a device would block or never end: only regular files are engine files.
    if (!S_ISREG(info.st_mode) || static_cast<std::uint64_t>(info.st_size) > limit) {
        return error("Fichier de moteur absent, lié ou trop volumineux.");
    }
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
    if (::lstat(path.c_str(), &info) != 0) return system_error(errno);
    if (!S_ISDIR(info.st_mode)) return error("Répertoire du moteur invalide.");
    return {};
}

Result<std::filesystem::path> make_staging_dir(const std::filesystem::path& engine_root) {
    const std::uint64_t n = staging_counter.fetch_add(1);
    std::filesystem::path folder = engine_root / fmt::format(".stage-{}-{}", ::getpid(), n);
    if (::mkdir(folder.c_str(), 0700) != 0) return system_error(errno);
    return folder;
}

Result<StagingFolder> StagingFolder::create(const std::filesystem::path& engine_root) {
    auto folder = make_staging_dir(engine_root);
    if (!folder) return std::move(folder).error();
    return StagingFolder(std::move(folder).value());
}

StagingFolder::~StagingFolder() {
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
        if (cancelled(cancel)) return error("Chargement annulé.");
        const ssize_t got = ::read(fd.get(), buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR) continue;
            return system_error(errno);
        }
        if (got == 0) break;
        digest.addData(QByteArrayView(buffer.data(), got));
    }
    return digest.result().toHex().toStdString();
}

bool is_lower_hex_digest(std::string_view text) {
    if (text.size() != 64) return false;
    for (const char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

}  // namespace brisquelle
