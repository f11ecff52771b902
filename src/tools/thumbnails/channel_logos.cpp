/*
 * Turns a logo address into a stored PNG and returns the decoded pixels as well. One temporary
 * path carries the work: curl writes the body there, the bytes are read back and decoded, and the
 * re-encoded PNG overwrites them before the move to the final path. Two lines printed by curl
 * decide first whether the answer is acceptable, and an error before the move leaves the final
 * path untouched. Trimming comes last, on a fresh listing of the folder.
 */
#include "tools/thumbnails/channel_logos.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>
#include <QString>

#include "base/ids.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "tools/thumbnails/image_decode.h"
#include "base/text.h"

namespace brisquelle {
namespace {

// Status exactly "200" and one of the three types, written exactly so.
bool logo_answer_accepted(std::string_view write_out) {
    // The lines follow the --write-out format: status, then content type. The type is cut at its
    // semicolon, so "image/png; charset=binary" passes, while "Image/PNG" is refused because case
    // is not folded.
    const auto lines = split_lines(write_out);
    const std::string_view status = lines.empty() ? std::string_view() : lines[0];
    std::string_view type = lines.size() < 2 ? std::string_view() : lines[1];
    type = trim_unicode_space(type.substr(0, type.find(';')));
    return status == "200" && (type == "image/png" || type == "image/jpeg" || type == "image/webp");
}

Result<QByteArray> encode_png(const DecodedImage& logo) {
    // The QImage borrows the pixels without copying them, so the logo must outlive the write. The
    // stride says that rows are packed: 96 pixels take 384 bytes.
    const QImage view(logo.rgba.data(), static_cast<int>(logo.width), static_cast<int>(logo.height),
                      static_cast<qsizetype>(logo.width) * 4, QImage::Format_RGBA8888);
    QByteArray encoded;
    QBuffer device(&encoded);
    device.open(QIODevice::WriteOnly);
    QImageWriter writer(&device, "png");
    if (!writer.write(view)) return error(writer.errorString().toStdString());
    return encoded;
}

}  // namespace

std::filesystem::path channel_logo_folder() { return local_data_dir() / "channel-logos"; }

std::vector<FolderEntry> list_png_files(const std::vector<FolderEntry>& listing) {
    std::vector<FolderEntry> logos;
    for (const auto& entry : listing) {
        const auto [stem, extension] = split_at_last_dot(entry.name);
        if (extension == "png" && is_channel_id(stem)) logos.push_back(entry);
    }
    return logos;
}

Status trim_logo_folder(const std::filesystem::path& folder, std::uint64_t budget) {
    auto listing = list_folder(folder);
    if (!listing) return std::move(listing).error();
    std::vector<FolderEntry> logos = list_png_files(*listing);
    std::stable_sort(logos.begin(), logos.end(),
                     [](const FolderEntry& a, const FolderEntry& b) { return a.modified_ns < b.modified_ns; });
    std::uint64_t total = 0;
    for (const auto& logo : logos) total += logo.size;
    for (const auto& logo : logos) {
        // With a budget of 8 and logos of 5, 4 and 3, oldest first, the total of 12 drops to 7
        // after one removal and the loop stops. A file that cannot be unlinked stays in the total,
        // so the next oldest is tried.
        if (total <= budget) break;
        if (::unlink(logo.path.c_str()) == 0) total -= std::min(total, logo.size);
    }
    return {};
}

std::vector<std::string> logo_curl_arguments(std::string_view address, const std::string& temporary_path) {
    // Redirects are not followed, so a 3xx answer fails at the status check. The limit of 8
    // seconds lies below the runner's 10, so curl normally gives up first.
    return {"--disable",      "--fail",     "--silent", "--show-error", "--max-time", "8",
            "--proto",        "=https",     "--max-redirs", "0",        "--max-filesize", "1048576",
            "--output",       temporary_path, "--write-out", "%{http_code}\n%{content_type}\n", "--",
            std::string(address)};
}

Result<DecodedImage> fetch_channel_logo(std::string_view address, const std::filesystem::path& temporary_path,
                                        const CancelFlag* cancel, const std::filesystem::path& logo_path,
                                        const std::filesystem::path& logo_folder) {
    if (!is_valid_utf8(temporary_path.native())) return error("Chemin invalide");
    ProcessRun run;
    run.program = "curl";
    run.arguments = logo_curl_arguments(address, temporary_path.native());
    run.time_limit_seconds = 10;
    run.cancel = cancel;
    auto output = run_process(run);
    if (!output) return std::move(output).error();
    // Invalid bytes cannot make the answer pass: the accepted lines are plain ASCII.
    if (!logo_answer_accepted(*output)) return error("Réponse HTTP du logo refusée");

    // The download is capped by curl; the read is capped too, for bodies curl cannot bound (chunked).
    auto bytes = read_file_prefix(temporary_path, kThumbnailFileLimit + 1);
    if (!bytes) return std::move(bytes).error();
    // A body over the limit arrives here as 1,048,577 bytes, one more than allowed, and is refused
    // instead of being decoded as a cut-off picture.
    auto logo = decode_channel_logo(*bytes);
    if (!logo) return logo;
    auto encoded = encode_png(*logo);
    if (!encoded) return std::move(encoded).error();
    const std::string_view png(encoded->constData(), static_cast<std::size_t>(encoded->size()));
    if (auto written = write_whole_file(temporary_path, png, FileCreation::Replace); !written) {
        return std::move(written).error();
    }
    if (auto moved = replace_file_durably(temporary_path, logo_path); !moved) return std::move(moved).error();
    if (auto trimmed = trim_logo_folder(logo_folder); !trimmed) return std::move(trimmed).error();
    return logo;
}

}  // namespace brisquelle
