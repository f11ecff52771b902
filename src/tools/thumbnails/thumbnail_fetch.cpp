/*
 * Builds the list of addresses for a thumbnail, downloads one of them with curl, and compares the
 * server's answer with the format found in the file. The text returned by the download is the
 * input of the check, which reads the status from its first line and the content type from its
 * second. The format has to be determined from the downloaded bytes in between.
 */
#include "tools/thumbnails/thumbnail_fetch.h"

#include <fmt/format.h>

#include "base/hosts.h"
#include "base/text.h"
#include "tools/web/web_address.h"

namespace brisquelle {
namespace {

// The line at `index` of curl's write-out, empty when it has fewer lines.
std::string_view write_out_line(std::string_view text, std::size_t index) {
    const auto lines = split_lines(text);
    return index < lines.size() ? lines[index] : std::string_view();
}

// The type must already be in lower case. Older aliases such as "image/pjpeg" are accepted along
// with the registered names.
bool type_matches(ThumbnailFormat format, std::string_view type) {
    using namespace std::string_view_literals;
    switch (format) {
        case ThumbnailFormat::Png: return type == "image/png"sv || type == "image/x-png"sv;
        case ThumbnailFormat::Jpeg: return type == "image/jpeg"sv || type == "image/jpg"sv || type == "image/pjpeg"sv;
        case ThumbnailFormat::WebP: return type == "image/webp"sv;
    }
    return false;
}

}  // namespace

std::vector<std::string> parse_thumbnail_url(std::string_view video_id, std::string_view thumbnail_url) {
    std::vector<std::string> addresses;
    // The serialisation of the parser: default port dropped, root path made explicit.
    const auto url = parse_web_address(trim_unicode_space(thumbnail_url));
    // An address that does not parse, is not https or has no host is dropped without an error,
    // which leaves the fallback as the sole candidate.
    if (url && url->scheme == "https" && !url->host.empty()) addresses.push_back(url->serialized);
    std::string fallback = fmt::format("https://{}/vi/{}/hqdefault.jpg", hosts::kThumbnails, video_id);
    if (addresses.empty() || addresses.front() != fallback) addresses.push_back(std::move(fallback));
    return addresses;
}

std::vector<std::string> thumbnail_curl_arguments(std::string_view address, const std::string& path) {
    // Up to three redirects are followed, and --proto-redir holds them to https as --proto does
    // the first request. The total of 10 seconds stays below the runner's 12.
    return {"--disable", "--fail",    "--silent",  "--show-error", "--location",      "--max-redirs",
            "3",         "--max-time", "10",       "--connect-timeout", "4",           "--proto",
            "=https",    "--proto-redir", "=https", "--max-filesize", "1048576",       "--output",
            path,        "--write-out", "%{http_code}\n%{content_type}\n", "--",       std::string(address)};
}

Result<std::string> fetch_thumbnail(std::string_view address, const std::filesystem::path& path,
                                    const CancelFlag* cancel) {
    if (address.size() < 8 || address.substr(0, 8) != "https://") return error("URL de miniature HTTPS requise");
    const std::string& native = path.native();
    if (!is_valid_utf8(native)) return error("Chemin de miniature invalide");
    ProcessRun run;
    run.program = "curl";
    run.arguments = thumbnail_curl_arguments(address, native);
    run.time_limit_seconds = 12;
    run.cancel = cancel;
    auto output = run_process(run);
    if (!output) return output;
    if (!is_valid_utf8(*output)) return error("Réponse de curl illisible : texte UTF-8 invalide");
    return output;
}

Status check_thumbnail_response(std::string_view curl_output, ThumbnailFormat format) {
    const std::string_view status = trim_unicode_space(write_out_line(curl_output, 0));
    if (status != "200") return error(fmt::format("Statut HTTP de miniature inattendu : {}", status));
    std::string_view type = write_out_line(curl_output, 1);
    // "Image/JPEG; charset=binary" is cut to "Image/JPEG" and then compared in lower case. A
    // missing second line gives an empty type, which matches no format.
    type = trim_unicode_space(type.substr(0, type.find(';')));
    if (!type_matches(format, ascii_lower(type))) return error("Type MIME incompatible avec le contenu de la miniature");
    return {};
}

}  // namespace brisquelle
