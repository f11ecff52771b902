#include "tools/web/web_address.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <vector>

#include <fmt/format.h>

#include "base/text.h"

namespace brisquelle {
namespace {

bool is_c0_or_space(unsigned char c) { return c <= 0x20; }
bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_hex(char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
// Valid only for characters that is_hex accepts; callers test that first. 'B' gives 11.
int hex_value(char c) { return is_digit(c) ? c - '0' : lower(c) - 'a' + 10; }

// Doubles as the list of schemes whose host gets parsed: no value here means that
// parse_web_address keeps the scheme alone.
std::optional<std::uint16_t> default_port(std::string_view scheme) {
    if (scheme == "http" || scheme == "ws") return 80;
    if (scheme == "https" || scheme == "wss") return 443;
    if (scheme == "ftp") return 21;
    return std::nullopt;
}

// Percent-encodes the bytes that `in_set` names, and every byte outside printable ASCII.
template <class InSet>
std::string percent_encode(std::string_view text, InSet in_set) {
    std::string result;
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        // '%' belongs to none of the sets used here, so an escape already in the text stays as it
        // is: "%20" is not turned into "%2520".
        if (c < 0x20 || c > 0x7E || in_set(ch)) {
            result += fmt::format("%{:02X}", c);
        } else {
            result += ch;
        }
    }
    return result;
}

// The sets differ by part because a delimiter matters only where it could end that part: '?' must
// be escaped in a path, but is plain text inside a query.
bool in_path_set(char c) { return std::string_view(" \"#<>?`{}").find(c) != std::string_view::npos; }
bool in_query_set(char c) { return std::string_view(" \"#<>'").find(c) != std::string_view::npos; }
bool in_fragment_set(char c) { return std::string_view(" \"<>`").find(c) != std::string_view::npos; }
bool in_userinfo_set(char c) {
    return in_path_set(c) || std::string_view("/:;=@[\\]^|").find(c) != std::string_view::npos;
}

// A '%' without two hexadecimal digits after it is kept as it stands. Decoding is done once, so
// "%2541" gives "%41" and not "A".
std::string percent_decode(std::string_view text) {
    std::string result;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && is_hex(text[i + 1]) && is_hex(text[i + 2])) {
            result += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
            i += 2;
        } else {
            result += text[i];
        }
    }
    return result;
}

// A number of an IPv4 address part: decimal, octal with a leading 0, or hexadecimal with 0x.
std::optional<std::uint64_t> ipv4_number(std::string_view part) {
    if (part.empty()) return std::nullopt;
    int radix = 10;
    if (part.size() >= 2 && part[0] == '0' && lower(part[1]) == 'x') {
        radix = 16;
        part.remove_prefix(2);
    } else if (part.size() >= 2 && part[0] == '0') {
        radix = 8;
        part.remove_prefix(1);
    }
    // A bare "0x" has no digits left after its prefix and counts as 0. An 8 or 9 after a leading 0
    // is refused, not read as decimal.
    std::uint64_t value = 0;
    for (const char c : part) {
        const bool valid = radix == 16 ? is_hex(c) : radix == 8 ? (c >= '0' && c <= '7') : is_digit(c);
        if (!valid) return std::nullopt;
        value = value * radix + static_cast<std::uint64_t>(hex_value(c));
        // Checking after each digit keeps the value within 32 bits before the next multiplication,
        // so the 64-bit total cannot wrap however long the part is.
        if (value > 0xFFFFFFFFull) return std::nullopt;
    }
    return value;
}

// Returns at least one part, even for empty text, which is why callers may use back() unchecked.
// Empty parts are kept: "a..b" gives "a", "" and "b". The views point into the caller's text and
// must not outlive it.
std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    while (true) {
        const auto at = text.find(separator);
        parts.push_back(text.substr(0, at));
        if (at == std::string_view::npos) return parts;
        text.remove_prefix(at + 1);
    }
}

// Decides whether a host must be an IPv4 address. Only the last label counts, after dropping one
// trailing dot: "a.1" is true, so it is then refused as a bad address and not accepted as a name.
bool ends_in_number(std::string_view host) {
    auto labels = split(host, '.');
    if (labels.size() > 1 && labels.back().empty()) labels.pop_back();
    const std::string_view last = labels.back();
    if (!last.empty() && std::all_of(last.begin(), last.end(), is_digit)) return true;
    return last.size() >= 2 && last[0] == '0' && lower(last[1]) == 'x' &&
           std::all_of(last.begin() + 2, last.end(), is_hex);
}

std::optional<std::string> parse_ipv4(std::string_view host) {
    auto parts = split(host, '.');
    if (parts.size() > 1 && parts.back().empty()) parts.pop_back();
    if (parts.size() > 4) return std::nullopt;
    std::uint64_t address = 0;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const auto number = ipv4_number(parts[i]);
        if (!number) return std::nullopt;
        const bool last = i + 1 == parts.size();
        if (!last && *number > 255) return std::nullopt;
        // The last part fills all the bytes the earlier ones leave. With three parts it covers 8 *
        // (5 - 3) = 16 bits, so it must stay below 65536.
        if (last && *number >= (1ull << (8 * (5 - parts.size())))) return std::nullopt;
        // In "10.1.515" the first two parts give 10 * 256 + 1 = 2561; the last shifts that by 16
        // bits and adds 515, which prints as 10.1.2.3.
        address = last ? address * (1ull << (8 * (5 - parts.size()))) + *number : address * 256 + *number;
    }
    return fmt::format("{}.{}.{}.{}", address >> 24, (address >> 16) & 255, (address >> 8) & 255, address & 255);
}

// Returns the host in lower case, or nothing when it is empty or holds a refused character.
std::optional<std::string> parse_host(std::string_view text) {
    if (text.empty()) return std::nullopt;
    if (text.front() == '[') {
        // Bracketed IPv6: checked for its characters only; it never names a release host.
        if (text.size() < 3 || text.back() != ']') return std::nullopt;
        const auto inner = text.substr(1, text.size() - 2);
        const bool valid = std::all_of(inner.begin(), inner.end(), [](char c) { return is_hex(c) || c == ':' || c == '.'; });
        if (!valid) return std::nullopt;
        std::string host(text);
        std::transform(host.begin(), host.end(), host.begin(), lower);
        return host;
    }
    // Decoding comes before the checks, so an escaped delimiter is judged like a plain one:
    // "a%2Fb" becomes "a/b" and is refused.
    std::string host = percent_decode(text);
    for (char& c : host) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x80) return std::nullopt;  // would need IDNA
        if (byte < 0x20 || byte == 0x7F || std::string_view(" #%/:<>?@[\\]^|").find(c) != std::string_view::npos) {
            return std::nullopt;
        }
        c = lower(c);
    }
    // Runs on the decoded, lower-case text, so an address written with escapes or in hexadecimal
    // ends up in the same dotted form.
    if (ends_in_number(host)) return parse_ipv4(host);
    return host;
}

bool is_single_dot(std::string_view segment) { return segment == "." || segment == "%2e" || segment == "%2E"; }
// Escaped dots count as dots, so "%2E." climbs one level just as ".." does.
bool is_double_dot(std::string_view segment) {
    std::string lowered(segment);
    std::transform(lowered.begin(), lowered.end(), lowered.begin(), lower);
    return lowered == ".." || lowered == ".%2e" || lowered == "%2e." || lowered == "%2e%2e";
}

// Resolves dot segments against a stack of the segments kept so far. A double dot on an empty
// stack does nothing, so the path cannot climb above its root. Backslashes become slashes first
// and therefore separate segments too.
std::string normalise_path(std::string_view text) {
    std::string unified(text);
    std::replace(unified.begin(), unified.end(), '\\', '/');
    std::string_view rest(unified);
    if (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
    std::vector<std::string> segments;
    const auto pieces = split(rest, '/');
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const bool last = i + 1 == pieces.size();
        if (is_double_dot(pieces[i])) {
            if (!segments.empty()) segments.pop_back();
            // A dot segment at the end names a folder, so an empty segment is added to keep the
            // final slash: "/a/b/.." gives "/a/", not "/a".
            if (last) segments.emplace_back();
        } else if (is_single_dot(pieces[i])) {
            if (last) segments.emplace_back();
        } else {
            segments.push_back(percent_encode(pieces[i], in_path_set));
        }
    }
    std::string path;
    for (const auto& segment : segments) path += "/" + segment;
    return path.empty() ? "/" : path;
}

}  // namespace

std::optional<WebAddress> parse_web_address(std::string_view text) {
    if (!is_valid_utf8(text)) return std::nullopt;
    while (!text.empty() && is_c0_or_space(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && is_c0_or_space(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    std::string input;
    // Tabs and line breaks are dropped from inside the text as well, before the search for
    // delimiters, so one in the middle of a scheme or host does not split it.
    std::copy_if(text.begin(), text.end(), std::back_inserter(input),
                 [](char c) { return c != '\t' && c != '\n' && c != '\r'; });

    const auto colon = input.find(':');
    // The address must be absolute: without a scheme that starts with a letter there is nothing to
    // resolve it against.
    if (colon == std::string::npos || colon == 0 || !is_alpha(input[0])) return std::nullopt;
    WebAddress address;
    for (std::size_t i = 0; i < colon; ++i) {
        const char c = input[i];
        if (!is_alpha(c) && !is_digit(c) && c != '+' && c != '-' && c != '.') return std::nullopt;
        address.scheme += lower(c);
    }
    const auto scheme_port = default_port(address.scheme);
    if (!scheme_port) return address;  // "file" and the schemes without a host of their own

    // The slashes after the scheme are skipped whatever their number or direction, so "https:host"
    // and "https:\\\\host" both reach the same host.
    std::string_view rest = std::string_view(input).substr(colon + 1);
    while (!rest.empty() && (rest.front() == '/' || rest.front() == '\\')) rest.remove_prefix(1);
    const auto authority_end = rest.find_first_of("/\\?#");
    std::string_view authority = rest.substr(0, authority_end);
    std::string_view tail = authority_end == std::string_view::npos ? std::string_view() : rest.substr(authority_end);

    if (const auto at = authority.rfind('@'); at != std::string_view::npos) {
        const std::string_view userinfo = authority.substr(0, at);
        const auto separator = userinfo.find(':');
        address.username = percent_encode(userinfo.substr(0, separator), in_userinfo_set);
        if (separator != std::string_view::npos) {
            address.password = percent_encode(userinfo.substr(separator + 1), in_userinfo_set);
        }
        authority.remove_prefix(at + 1);
        if (authority.empty()) return std::nullopt;
    }

    // The colons of a bracketed IPv6 host are not port separators: in "[::1]:8080" only the one at
    // index 5 is taken.
    std::size_t port_at = std::string_view::npos;
    bool in_brackets = false;
    for (std::size_t i = 0; i < authority.size() && port_at == std::string_view::npos; ++i) {
        if (authority[i] == '[') in_brackets = true;
        if (authority[i] == ']') in_brackets = false;
        if (authority[i] == ':' && !in_brackets) port_at = i;
    }
    auto host = parse_host(authority.substr(0, port_at));
    if (!host) return std::nullopt;
    address.host = std::move(*host);
    if (port_at != std::string_view::npos) {
        const std::string_view digits = authority.substr(port_at + 1);
        if (!std::all_of(digits.begin(), digits.end(), is_digit)) return std::nullopt;
        // A colon with no digits after it is accepted and means the default port.
        if (!digits.empty()) {
            std::uint64_t port = 0;
            for (const char c : digits) {
                port = port * 10 + static_cast<std::uint64_t>(c - '0');
                // Tested on each digit, so a long run of digits is refused before the number can
                // overflow.
                if (port > 65535) return std::nullopt;
            }
            if (port != *scheme_port) address.port = static_cast<std::uint16_t>(port);
        }
    }

    // The fragment is cut off before the query is looked for, since a '?' after the '#' belongs to
    // the fragment.
    const auto fragment_at = tail.find('#');
    const std::string_view before_fragment = tail.substr(0, fragment_at);
    const auto query_at = before_fragment.find('?');
    // Built from the checked parts and not from the input, so the text agrees with the separate
    // fields.
    address.serialized = address.scheme + "://";
    if (!address.username.empty() || !address.password.empty()) {
        address.serialized += address.username;
        if (!address.password.empty()) address.serialized += ":" + address.password;
        address.serialized += "@";
    }
    address.serialized += address.host;
    if (address.port) address.serialized += fmt::format(":{}", *address.port);
    address.serialized += normalise_path(before_fragment.substr(0, query_at));
    if (query_at != std::string_view::npos) {
        address.serialized += "?" + percent_encode(before_fragment.substr(query_at + 1), in_query_set);
    }
    if (fragment_at != std::string_view::npos) {
        address.serialized += "#" + percent_encode(tail.substr(fragment_at + 1), in_fragment_set);
    }
    return address;
}

}  // namespace brisquelle
