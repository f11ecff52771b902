#pragma once
// Outside web addresses parsed the way browsers do (WHATWG URL rules), for the host rules of the release
// service and the video site.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace brisquelle {

struct WebAddress {
    std::string scheme;  // lower case
    std::string username;
    std::string password;
    std::string host;  // lower case; empty for schemes without an authority parsed here
    std::optional<std::uint16_t> port;  // absent also when the scheme's default port was written out
    std::string serialized;  // the normalised address ("https://github.com/a%20b"), empty for other schemes
};

// Parses an absolute address. Schemes other than the special ones with a host are kept as their scheme alone.
// Host names outside ASCII are refused rather than mapped through IDNA. Thread-safe.
std::optional<WebAddress> parse_web_address(std::string_view text);

}  // namespace brisquelle
