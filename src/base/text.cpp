/*
 * Reads, repairs, cuts and trims UTF-8 text, and offers a few byte-level ASCII helpers.
 * scan_sequence is the base of the decoding: it tells how long a sequence should be and how much
 * of it is there, sequence_length turns that into a yes or no, and next_scalar_value uses the
 * partial count to replace broken input. lossy_utf8 and outside_text loop over next_scalar_value
 * and append_utf8, so their output is well-formed. Functions that return a string_view point into
 * the caller's text, which must outlive the result.
 */
#include "base/text.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

namespace brisquelle {
namespace {

struct SequenceScan {
    std::size_t length = 0;  // bytes of a whole sequence with this lead byte; 0 for a byte that cannot lead
    std::size_t fitting = 0;  // bytes from `at` that could begin such a sequence (`length` when well-formed)
};

// The sequence starting at `at` as RFC 3629 allows it: no overlong forms, no surrogates, nothing above U+10FFFF.
SequenceScan scan_sequence(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) return {1, 1};
    std::size_t length;
    unsigned char low = 0x80, high = 0xBF;  // bounds of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // Only the second byte has narrower bounds, chosen by the lead. E0 80 would be overlong,
        // ED A0 would begin a surrogate, F0 80 would be overlong, and F4 90 would exceed U+10FFFF.
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return {0, 0};
    }
    std::size_t fitting = 1;
    // Stops at the first byte that does not fit or at the end of the text: E2 82 41 gives length 3
    // and fitting 2.
    while (fitting < length && at + fitting < text.size() && byte(at + fitting) >= low && byte(at + fitting) <= high) {
        ++fitting;
        // From the third byte on, the full continuation range applies whatever the lead was.
        low = 0x80, high = 0xBF;
    }
    return {length, fitting};
}

// Length in bytes of the well-formed sequence starting at `at`, or 0 when it is not one.
std::size_t sequence_length(std::string_view text, std::size_t at) {
    const SequenceScan scan = scan_sequence(text, at);
    // A byte that cannot lead has both fields at 0, so the comparison holds and still yields 0.
    return scan.fitting == scan.length ? scan.length : 0;
}

std::uint32_t decode_at(std::string_view text, std::size_t at, std::size_t length) {
    const auto byte = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(text[i])); };
    if (length == 1) return byte(at);
    // The shift leaves the lead's payload bits: 0x1F for two bytes, 0x0F for three, 0x07 for four.
    // C3 A9 gives 3, then (3 << 6) | 0x29 = 0xE9. The caller must have checked the sequence first.
    std::uint32_t value = byte(at) & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) value = (value << 6) | (byte(at + i) & 0x3F);
    return value;
}

bool is_white_space(std::uint32_t c) {
    // The range from U+2000 ends at U+200A, so the zero-width space U+200B is not trimmed.
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Start of the scalar value that ends just before `end` in a valid text.
std::size_t previous_start(std::string_view text, std::size_t end) {
    // `end` must be above 0, or the subtraction wraps round.
    std::size_t at = end - 1;
    while (at > 0 && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) --at;
    return at;
}

bool is_direction_control(char32_t c) { return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069); }

char ascii_lower_char(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t length = sequence_length(bytes, at);
        if (length == 0) return false;
        at += length;
    }
    return true;
}

// `at` must lie inside the text, since the lead byte is read unchecked. It moves forward by at
// least one byte, which lets the callers' loops end. For E2 82 41 the first call returns U+FFFD
// and advances by 2, and the next returns 'A'.
char32_t next_scalar_value(std::string_view bytes, std::size_t& at) {
    const std::size_t length = sequence_length(bytes, at);
    if (length != 0) {
        const char32_t value = decode_at(bytes, at, length);
        at += length;
        return value;
    }
    // The longest prefix that a valid sequence could have started with is replaced as one.
    at += std::max<std::size_t>(scan_sequence(bytes, at).fitting, 1);
    return 0xFFFD;
}

// The value is not checked here, so callers must pass a Unicode scalar value; next_scalar_value
// returns nothing else.
void append_utf8(std::string& out, char32_t value) {
    if (value < 0x80) {
        out += static_cast<char>(value);
    } else if (value < 0x800) {
        out += static_cast<char>(0xC0 | (value >> 6));
        out += static_cast<char>(0x80 | (value & 0x3F));
    } else if (value < 0x10000) {
        out += static_cast<char>(0xE0 | (value >> 12));
        out += static_cast<char>(0x80 | ((value >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (value & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (value >> 18));
        out += static_cast<char>(0x80 | ((value >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((value >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (value & 0x3F));
    }
}

std::string lossy_utf8(std::string_view bytes, std::size_t max_scalar_values) {
    std::string out;
    // The limit may be npos, which reserve would refuse with an exception, so the smaller number
    // is taken. It is only a first guess: a replaced byte grows to three.
    out.reserve(std::min(bytes.size(), max_scalar_values));
    std::size_t at = 0;
    for (std::size_t count = 0; at < bytes.size() && count < max_scalar_values; ++count) {
        append_utf8(out, next_scalar_value(bytes, at));
    }
    return out;
}

std::string outside_text(std::string_view bytes, std::size_t max_scalar_values) {
    std::string out;
    out.reserve(std::min(bytes.size(), max_scalar_values));
    std::size_t at = 0;
    // The count rises only for characters that are kept: with a limit of 3, U+202E followed by
    // "abcd" gives "abc".
    for (std::size_t count = 0; at < bytes.size() && count < max_scalar_values;) {
        const char32_t value = next_scalar_value(bytes, at);
        if (is_direction_control(value)) continue;
        append_utf8(out, value);
        ++count;
    }
    return out;
}

std::string as_sentence(std::string_view message) {
    const std::string_view text = trim_unicode_space(message);
    if (text.empty()) return {};
    for (std::string_view end : {".", "…", "?", "!"}) {
        if (text.ends_with(end)) return std::string(text);
    }
    return std::string(text) + ".";
}

// The trimmed view points into a temporary, so it is copied to a string before that temporary
// ends.
std::string trimmed_lossy_utf8(std::string_view bytes) { return std::string(trim_unicode_space(lossy_utf8(bytes))); }

std::size_t count_scalar_values(std::string_view text) {
    std::size_t count = 0;
    for (unsigned char c : text) count += (c & 0xC0) != 0x80;
    return count;
}

std::string_view cut_scalar_values(std::string_view text, std::size_t limit) {
    std::size_t seen = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if ((static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) continue;
        // The limit is tested at the next lead byte, so a sequence is never split: one value of
        // "éa" is cut at byte 2, after both bytes of "é".
        if (seen == limit) return text.substr(0, at);
        ++seen;
    }
    return text;
}

std::string_view trim_unicode_space(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        const std::size_t length = sequence_length(text, begin);
        if (length == 0 || !is_white_space(decode_at(text, begin, length))) break;
        begin += length;
    }
    std::size_t end = text.size();
    while (end > begin) {
        const std::size_t start = previous_start(text, end);
        const std::size_t length = end - start;
        // In invalid text the step back may pass over stray continuation bytes. For a space
        // followed by 80, `start` is the space and the length 2, but a space is 1 byte long, so
        // trimming stops there.
        if (sequence_length(text, start) != length || !is_white_space(decode_at(text, start, length))) break;
        end = start;
    }
    return text.substr(begin, end - begin);
}

bool equals_ascii_case_insensitive(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (ascii_lower_char(a[i]) != ascii_lower_char(b[i])) return false;
    }
    return true;
}

std::string ascii_lower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) c = ascii_lower_char(c);
    return lower;
}

std::vector<std::string_view> split_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (end == std::string_view::npos) {
            lines.push_back(line);
            break;
        }
        // Reached only when a line feed was found, so an unterminated last line keeps its carriage
        // return: "a\r\nb\r" gives "a" and "b\r".
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        text.remove_prefix(end + 1);
    }
    return lines;
}

std::optional<std::uint64_t> parse_unsigned(std::string_view text) {
    // from_chars takes no sign, space or base prefix and ignores the locale; the whole text must be read.
    std::uint64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // "12a" stops before the end and 18446744073709551616 overflows; both are refused rather than
    // cut short or clamped.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace brisquelle
