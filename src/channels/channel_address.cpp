/*
 * Checks a pasted channel address step by step and rebuilds it in one canonical form, so that any
 * failed test gives the same refusal message. The raw text is tested first, then the result of
 * parse_web_address, then the path cut into segments. Raw text and parsed address are both
 * examined, so a refusal of backslashes or encoded separators does not hang on how the parser
 * rewrites them. The returned URL is assembled from accepted segments and a fixed host, not copied
 * from the input.
 */
#include "channels/channel_address.h"

#include <algorithm>
#include <vector>

#include <fmt/format.h>

#include "base/ids.h"
#include "base/text.h"
#include "tools/web/web_address.h"

namespace brisquelle {
namespace {

constexpr std::array<std::string_view, 4> kTabNames = {"featured", "streams", "videos", "shorts"};
// Written in lower case because the path is lowercased before the search: "%2F" and "%2f" both
// match.
constexpr std::array<std::string_view, 8> kRefusedSequences = {"%2f", "%5c", "%00", "%0a",
                                                               "%0d", "%2e", "/../", "/./"};

// No White_Space and no C0 or C1 control character in a valid UTF-8 text.
bool has_only_visible_characters(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t start = at;
        const char32_t c = next_scalar_value(text, at);
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return false;
        if (trim_unicode_space(text.substr(start, at - start)).empty()) return false;
    }
    return true;
}

bool is_hex_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

bool escapes_are_complete(std::string_view path) {
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (path[i] != '%') continue;
        // Two hex digits must follow the percent sign: in "%4", i is 0 and 0 + 2 reaches the size
        // 2, so the path is refused before any read past its end.
        if (i + 2 >= path.size() || !is_hex_digit(path[i + 1]) || !is_hex_digit(path[i + 2])) return false;
    }
    return true;
}

// The result has at least one element, since an empty path gives one empty segment; the caller
// reads segments[0] without a size check. The segments are views into the caller's text.
std::vector<std::string_view> split_segments(std::string_view path) {
    std::vector<std::string_view> segments;
    for (;;) {
        const std::size_t slash = path.find('/');
        segments.push_back(path.substr(0, slash));
        if (slash == std::string_view::npos) return segments;
        path.remove_prefix(slash + 1);
    }
}

bool is_tab_name(std::string_view segment) {
    return std::find(kTabNames.begin(), kTabNames.end(), segment) != kTabNames.end();
}

}  // namespace

const std::string& channel_address_error() {
    static const std::string message =
        fmt::format("Adresse de chaîne invalide : utilisez https://{}/@nom, /channel/UC…, /c/nom ou /user/nom.",
                    hosts::kVideoSite);
    return message;
}

bool contains_at_sign(std::string_view bytes) { return bytes.find('@') != std::string_view::npos; }

std::string channel_page_url(std::string_view channel_id) {
    return fmt::format("https://{}/channel/{}", hosts::kVideoSite, channel_id);
}

Result<ChannelAddress> parse_channel_address(std::string_view text) {
    const auto refuse = [] { return Result<ChannelAddress>(error(channel_address_error())); };
    if (!is_valid_utf8(text)) return refuse();
    const std::string_view t = trim_unicode_space(text);
    if (t.size() > kChannelAddressMaxBytes) return refuse();
    if (!has_only_visible_characters(t)) return refuse();
    if (t.find('\\') != std::string_view::npos) return refuse();
    if (t.size() < 8 || !equals_ascii_case_insensitive(t.substr(0, 8), "https://")) return refuse();
    const std::string_view after_scheme = t.substr(8);
    const std::string_view authority = after_scheme.substr(0, after_scheme.find_first_of("/?#"));
    // An "@" with nothing before it is refused here, as the later username test sees only a
    // non-empty name.
    if (authority.empty() || contains_at_sign(authority)) return refuse();

    const std::optional<WebAddress> address = parse_web_address(t);
    if (!address || address->scheme != "https") return refuse();
    if (std::find(kChannelAddressHosts.begin(), kChannelAddressHosts.end(), address->host) ==
        kChannelAddressHosts.end()) {
        return refuse();
    }
    if (!address->username.empty() || !address->password.empty() || address->port) return refuse();

    const std::string raw_path = ascii_lower(t.substr(0, t.find_first_of("?#")));
    for (const std::string_view sequence : kRefusedSequences) {
        if (raw_path.find(sequence) != std::string::npos) return refuse();
    }

    // The serialised form is "https://" + host + path + query + fragment (no user or port got this far).
    std::string_view path = std::string_view(address->serialized).substr(8 + address->host.size());
    path = path.substr(0, path.find_first_of("?#"));
    while (!path.empty() && path.back() == '/') path.remove_suffix(1);
    if (!escapes_are_complete(path)) return refuse();
    while (!path.empty() && path.front() == '/') path.remove_prefix(1);

    std::vector<std::string_view> segments = split_segments(path);
    const bool handle_first = !segments[0].empty() && segments[0].front() == '@';
    // Drops one trailing tab name: "@name/videos" becomes "@name", and "c/name/videos" becomes
    // "c/name". With two segments and no handle nothing is dropped, so "c/videos" still means the
    // channel named "videos".
    if ((segments.size() == 3 || (segments.size() == 2 && handle_first)) && is_tab_name(segments.back())) {
        segments.pop_back();
    }

    std::string canonical;
    // The length test refuses a lone "@".
    if (segments.size() == 1 && handle_first && segments[0].size() >= 2) {
        canonical = fmt::format("/{}", segments[0]);
    } else if (segments.size() == 2 && (segments[0] == "c" || segments[0] == "user") && !segments[1].empty() &&
               segments[1].front() != '@') {
        canonical = fmt::format("/{}/{}", segments[0], segments[1]);
    } else if (segments.size() == 2 && segments[0] == "channel" && is_channel_id(segments[1])) {
        canonical = fmt::format("/{}/{}", segments[0], segments[1]);
    } else {
        return refuse();
    }
    // The host is replaced whichever accepted one was pasted, and the query and fragment are gone,
    // so equal paths give equal URLs.
    return ChannelAddress{fmt::format("https://{}{}", hosts::kVideoSite, canonical)};
}

}  // namespace brisquelle
