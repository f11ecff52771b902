#pragma once
// Text helpers for what outside programs, libraries and documents give us: UTF-8 checks and decoding, Unicode
// trimming, counts and cuts by scalar value, outside text as the program keeps it, sentences, ASCII case, line
// splitting and decimal numbers.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brisquelle {

// Well-formed UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF).
bool is_valid_utf8(std::string_view bytes);

// The scalar value of the sequence at `at`, advancing past it; U+FFFD over the longest prefix of a valid
// sequence (at least one byte) where the bytes are not well-formed.
char32_t next_scalar_value(std::string_view bytes, std::size_t& at);

// The UTF-8 form of a scalar value, appended.
void append_utf8(std::string& out, char32_t value);

// The bytes as UTF-8 with every invalid sequence replaced by U+FFFD, at most `max_scalar_values` of them.
std::string lossy_utf8(std::string_view bytes, std::size_t max_scalar_values = std::string::npos);

// lossy_utf8, then trimmed of Unicode white space at both ends.
std::string trimmed_lossy_utf8(std::string_view bytes);

// Number of Unicode scalar values of a valid UTF-8 text.
std::size_t count_scalar_values(std::string_view text);

// The first `limit` scalar values of a valid UTF-8 text (the whole text when it is shorter).
std::string_view cut_scalar_values(std::string_view text, std::size_t limit);

// Outside text (titles, names, descriptions) as the program keeps and shows it: invalid UTF-8 sequences become
// U+FFFD, the bidirectional embedding, override and isolate controls (U+202A to U+202E, U+2066 to U+2069) are
// dropped so that a text cannot reorder what is drawn after them ("exe.cba" shown as "abc.exe"), and at most
// `max_scalar_values` characters are kept. The directional marks (U+200E, U+200F, U+061C) stay: they reorder
// nothing but the punctuation around them, which right-to-left titles need them for.
std::string outside_text(std::string_view bytes, std::size_t max_scalar_values);

// A message that is followed by another sentence, ended as a sentence: a full stop is added unless it already
// ends with one, an ellipsis, a question or an exclamation mark (Unicode white space at both ends is dropped
// first). An empty message stays empty.
std::string as_sentence(std::string_view message);

// The text without the leading and trailing characters of Unicode's White_Space property; an invalid UTF-8
// sequence counts as a character that is not white space, as its replacement character would.
std::string_view trim_unicode_space(std::string_view text);

// Equal when the texts differ only in the case of ASCII letters.
bool equals_ascii_case_insensitive(std::string_view a, std::string_view b);
// The text with its ASCII letters in lower case, other bytes unchanged.
std::string ascii_lower(std::string_view text);

// The lines of a program's output: split at line feeds, a carriage return before a line feed dropped. A final
// line feed ends the last line (no empty line follows it); an empty text has no lines.
std::vector<std::string_view> split_lines(std::string_view text);

// A whole text of decimal digits as an unsigned 64-bit number; no sign, space, prefix or overflow.
std::optional<std::uint64_t> parse_unsigned(std::string_view text);

}  // namespace brisquelle
