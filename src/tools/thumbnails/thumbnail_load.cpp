/*
 * A video id is looked up in the folder as an image file first; on a miss, one temporary file is
 * created and the candidate addresses are fetched into it in turn until one yields a picture. That
 * file gets its cache name only after both the decode and the response check pass, so a lookup
 * does not meet a half-written download. load_thumbnail checks the id before anything else,
 * because the id becomes part of file names, and reports the outcome to the cache afterwards.
 */
#include "tools/thumbnails/thumbnail_load.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include "base/ids.h"
#include "base/trace.h"
#include "platform/files.h"
#include "tools/thumbnails/image_decode.h"
#include "tools/thumbnails/thumbnail_fetch.h"

namespace brisquelle {
namespace {

namespace fs = std::filesystem;

// Shared by the threads of the process, so two simultaneous jobs for the same video still get
// different temporary names.
std::atomic<std::uint64_t> temporary_name_counter{0};

std::uint64_t elapsed_ms(Instant since) {
    const auto elapsed = std::chrono::steady_clock::now() - since;
    return elapsed.count() < 0 ? 0 : std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
}

const char* cache_extension(ThumbnailFormat format) {
    switch (format) {
        case ThumbnailFormat::Png: return "png";
        case ThumbnailFormat::Jpeg: return "jpg";
        case ThumbnailFormat::WebP: return "webp";
    }
    return "jpg";
}

// Used for what the flags do to the file, creating or emptying it; the caller gets no descriptor.
// O_NOFOLLOW makes the open fail when the last path component is a symbolic link.
Status open_and_close(const fs::path& path, int flags) {
    UniqueFd fd(::open(path.c_str(), flags | O_WRONLY | O_CLOEXEC | O_NOFOLLOW, 0644));
    if (!fd.valid()) return system_error(errno);
    return {};
}

std::optional<DecodedImage> cache_lookup(const fs::path& folder, std::string_view video_id) {
    static constexpr std::array kExtensions{"jpg", "jpeg", "png", "webp"};
    for (const char* extension : kExtensions) {
        const fs::path file = folder / fmt::format("{}.{}", video_id, extension);
        struct stat info {};
        // lstat does not follow links, so a symbolic link or a folder under the expected name is
        // skipped as if absent, neither decoded nor removed.
        if (::lstat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
        auto picture = decode_thumbnail(file);
        if (picture) {
            // The last-write time is the last use, which pruning goes by; a failed touch changes nothing else.
            ::utimensat(AT_FDCWD, file.c_str(), nullptr, AT_SYMLINK_NOFOLLOW);
            trace_line_fmt("thumbnail.cache.hit id={}", video_id);
            return std::move(picture->image);
        }
        // A file that does not decode is deleted and the search goes on with the next extension;
        // left in place, it would be tried again at each lookup.
        if (::unlink(file.c_str()) != 0) trace_line("thumbnail.cache.invalid-remove-failed");
    }
    return std::nullopt;
}

Result<DecodedImage> download_one(const fs::path& folder, std::string_view video_id, const std::string& address,
                                  const fs::path& temporary, const CancelFlag* cancel) {
    const Instant attempt = std::chrono::steady_clock::now();
    // The addresses share one temporary file, so it is emptied before each attempt to keep the
    // bytes of a failed one out of the next.
    if (auto emptied = open_and_close(temporary, O_CREAT | O_TRUNC); !emptied) return std::move(emptied).error();
    if (cancel != nullptr && cancel->load()) return error("Miniature annulée");
    auto response = fetch_thumbnail(address, temporary, cancel);
    if (!response) return std::move(response).error();
    trace_line_fmt("thumbnail.transport ms={}", elapsed_ms(attempt));
    const Instant decode_start = std::chrono::steady_clock::now();
    auto picture = decode_thumbnail(temporary);
    if (!picture) return std::move(picture).error();
    // This has to follow the decode, since it needs the format found in the picture itself.
    if (auto checked = check_thumbnail_response(*response, picture->format); !checked) return std::move(checked).error();
    trace_line_fmt("thumbnail.decode ms={}", elapsed_ms(decode_start));
    const fs::path target = folder / fmt::format("{}.{}", video_id, cache_extension(picture->format));
    // A failed publish costs only the cache entry: the pixels are already in memory and are still
    // returned.
    if (!replace_file_durably(temporary, target)) trace_line("thumbnail.cache.publish-failed");
    return std::move(picture->image);
}

}  // namespace

ThumbnailLoad read_or_download_thumbnail(const fs::path& folder, std::string_view video_id,
                                         std::string_view thumbnail_url, const CancelFlag* cancel) {
    std::error_code made;
    fs::create_directories(folder, made);
    if (made) return {Error{made.message(), made.value()}, false};
    if (auto hit = cache_lookup(folder, video_id)) return {std::move(*hit), false};

    const fs::path temporary =
        folder / fmt::format(".thumbnail-{}-{}-{}.part", video_id, ::getpid(), temporary_name_counter.fetch_add(1));
    ThumbnailLoad load{Error{}, true};
    // O_EXCL refuses a name that already exists, so a job does not start writing into a file it
    // did not create.
    if (auto created = open_and_close(temporary, O_CREAT | O_EXCL); !created) {
        load.outcome = std::move(created).error();
    } else {
        // With no address to try, the outcome stays the empty Error set above. After a
        // cancellation, the remaining addresses each end in download_one before their fetch.
        for (const std::string& address : parse_thumbnail_url(video_id, thumbnail_url)) {
            load.outcome = download_one(folder, video_id, address, temporary, cancel);
            if (load.outcome) break;
        }
    }
    ::unlink(temporary.c_str());
    return load;
}

Result<DecodedImage> load_thumbnail(ThumbnailCache& cache, std::string_view video_id, std::string_view thumbnail_url,
                                    const CancelFlag* cancel) {
    const Instant start = std::chrono::steady_clock::now();
    ThumbnailLoad load{error("Identifiant de miniature invalide"), false};
    if (is_video_id(video_id)) load = read_or_download_thumbnail(cache.folder(), video_id, thumbnail_url, cancel);
    cache.account_job(load.downloaded && load.outcome.ok());
    trace_line_fmt("thumbnail.worker ms={} ok={}", elapsed_ms(start), load.outcome.ok());
    return std::move(load.outcome);
}

}  // namespace brisquelle
