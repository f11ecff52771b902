#include "tools/youtube/json_fields.h"

#include <string>

namespace brisquelle {
namespace {

// The value of the four hexadecimal digits at `at`, or -1.
int hex4(std::string_view bytes, std::size_t at) {
    if (at + 4 > bytes.size()) return -1;
    int value = 0;
    for (std::size_t i = at; i < at + 4; ++i) {
        const char c = bytes[i];
        int digit;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        } else if (c >= 'A' && c <= 'F') {
            digit = c - 'A' + 10;
        } else {
            return -1;
        }
        value = value * 16 + digit;
    }
    return value;
}

bool is_high_surrogate(int unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_low_surrogate(int unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// yt-dlp writes a text that Python holds with an unpaired surrogate (a title cut inside a pair, say) as that one
// escape, which the parser refuses for the whole document. Each unpaired "\uD800"-"\uDFFF" escape becomes
// "\uFFFD", the same six bytes long; everything else is left to the parser's own checks. A copy is made only
// when there is something to replace.
std::string_view with_paired_surrogates(std::string_view bytes, std::string& copy) {
    bool copied = false;
    for (std::size_t at = bytes.find('\\'); at != std::string_view::npos; at = bytes.find('\\', at)) {
        if (at + 1 >= bytes.size() || bytes[at + 1] != 'u') {
            at += 2;  // another escape, an escaped backslash included
            continue;
        }
        const int unit = hex4(bytes, at + 2);
        if (is_high_surrogate(unit) && at + 12 <= bytes.size() && bytes[at + 6] == '\\' && bytes[at + 7] == 'u' &&
            is_low_surrogate(hex4(bytes, at + 8))) {
            at += 12;
            continue;
        }
        if (is_high_surrogate(unit) || is_low_surrogate(unit)) {
            if (!copied) {
                copy.assign(bytes);
                bytes = copy;
                copied = true;
            }
            copy.replace(at + 2, 4, "fffd");
        }
        at += 6;
    }
    return bytes;
}

}  // namespace

std::optional<nlohmann::json> parse_json_document(std::string_view bytes) {
    try {
        std::string copy;
        const std::string_view text = with_paired_surrogates(bytes, copy);
        nlohmann::json document = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
        if (document.is_discarded()) return std::nullopt;
        return document;
    } catch (const std::exception&) {  // allocation failures; the parser itself reports by value here
        return std::nullopt;
    }
}

const nlohmann::json& empty_object() {
    static const nlohmann::json object = nlohmann::json::object();
    return object;
}

}  // namespace brisquelle
