#pragma once
// Typed look-ups into yt-dlp's JSON that never throw: a field of the wrong kind reads as absent.

#include <cstdint>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

namespace brisquelle {

// One JSON document, or nothing when the bytes are not exactly one (trailing bytes other than white space fail).
std::optional<nlohmann::json> parse_json_document(std::string_view bytes);

const nlohmann::json& empty_object();

// The member `key` of an object; null when `value` is not an object or has no such member.
inline const nlohmann::json* field(const nlohmann::json& value, std::string_view key) {
    if (!value.is_object()) return nullptr;
    const auto it = value.find(key);
    return it == value.end() ? nullptr : &*it;
}

inline std::optional<std::string_view> text_field(const nlohmann::json& value, std::string_view key) {
    const nlohmann::json* member = field(value, key);
    if (!member || !member->is_string()) return std::nullopt;
    return std::string_view(member->get_ref<const std::string&>());
}

// Any JSON number (integer or not) as a 64-bit float.
inline std::optional<double> number_field(const nlohmann::json& value, std::string_view key) {
    const nlohmann::json* member = field(value, key);
    if (!member || !member->is_number()) return std::nullopt;
    return member->get<double>();
}

// A JSON integer (not a number written with a fraction or an exponent) of at least 0.
inline std::optional<std::uint64_t> non_negative_integer(const nlohmann::json* value) {
    if (!value || !value->is_number_integer()) return std::nullopt;
    if (value->is_number_unsigned()) return value->get<std::uint64_t>();
    const auto signed_value = value->get<std::int64_t>();
    if (signed_value < 0) return std::nullopt;
    return static_cast<std::uint64_t>(signed_value);
}

}  // namespace brisquelle
