#include "tools/thumbnails/thumbnail_fetch.h"

#include <algorithm>
#include <array>

#include <QString>
#include <QUrl>
#include <fmt/format.h>

#include "base/hosts.h"
#include "tools/text.h"

namespace brisquelle {
namespace {

// The line at `index` of curl's write-out, without its line feed and a carriage return before it.
std::string_view write_out_line(std::string_view text, std::size_t index) {
    for (std::size_t i = 0; i < index; ++i) {
        const auto end = text.find('\n');
        if (end == std::string_view::npos) return {};
        text.remove_prefix(end + 1);
    }
    text = text.substr(0, text.find('\n'));
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    return text;
}

std::string ascii_lower(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; });
    return lower;
}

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
    const std::string_view trimmed = trim_unicode_space(thumbnail_url);
    QUrl url(QString::fromUtf8(trimmed.data(), static_cast<qsizetype>(trimmed.size())), QUrl::TolerantMode);
    if (url.isValid() && !url.isRelative() && url.scheme() == QStringLiteral("https") && !url.host().isEmpty()) {
        // The serialisation a URL parser would give: default port dropped, root path made explicit.
        if (url.port() == 443) url.setPort(-1);
        if (url.path().isEmpty()) url.setPath(QStringLiteral("/"));
        addresses.push_back(url.toString(QUrl::FullyEncoded).toStdString());
    }
    std::string fallback = fmt::format("https://{}/vi/{}/hqdefault.jpg", hosts::kThumbnails, video_id);
    if (addresses.empty() || addresses.front() != fallback) addresses.push_back(std::move(fallback));
    return addresses;
}

std::vector<std::string> thumbnail_curl_arguments(std::string_view address, const std::string& path) {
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
    type = trim_unicode_space(type.substr(0, type.find(';')));
    if (!type_matches(format, ascii_lower(type))) return error("Type MIME incompatible avec le contenu de la miniature");
    return {};
}

}  // namespace brisquelle
