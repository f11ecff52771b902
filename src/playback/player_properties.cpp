/*
 * Mirrors a fixed set of libmpv properties in memory, so that reading them needs no call into
 * libmpv. observe() registers each entry of kSpecs under its index, and libmpv returns that index
 * with every change. apply() uses it to find the slot and the expected format, and the getters
 * convert the slot's content or report nothing. The table, the Observed enumeration and the value
 * arrays must therefore keep the same order and length.
 */
#include "playback/player_properties.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

namespace brisquelle {
namespace {

struct Spec {
    // The format is both requested from libmpv and compared in apply() with the one that arrives.
    const char* name;
    mpv_format format;
};

// In the order of Observed.
constexpr std::array<Spec, kObservedCount> kSpecs = {{
    {"time-pos", MPV_FORMAT_DOUBLE},
    {"duration", MPV_FORMAT_DOUBLE},
    {"pause", MPV_FORMAT_FLAG},
    {"paused-for-cache", MPV_FORMAT_FLAG},
    {"mute", MPV_FORMAT_FLAG},
    {"video-params/w", MPV_FORMAT_DOUBLE},
    {"video-params/h", MPV_FORMAT_DOUBLE},
    {"container-fps", MPV_FORMAT_DOUBLE},
    {"hwdec-current", MPV_FORMAT_STRING},
    {"seekable", MPV_FORMAT_FLAG},
    {"partially-seekable", MPV_FORMAT_FLAG},
    {"current-ao", MPV_FORMAT_STRING},
}};

}  // namespace

Status ObservedProperties::observe(const LibMpv& lib, mpv_handle* handle) {
    for (std::size_t i = 0; i < kSpecs.size(); ++i) {
        // Stops at the first refusal and leaves the earlier properties observed; the error names
        // the one refused.
        if (auto observed = mpv_error_text(lib, lib.mpv_observe_property(handle, i, kSpecs[i].name, kSpecs[i].format));
            !observed) {
            return error(fmt::format("Initialisation mpv ({}) : {}", kSpecs[i].name, observed.error().message),
                         observed.error().code);
        }
    }
    return {};
}

void ObservedProperties::apply(std::uint64_t reply_id, const mpv_event_property& change) {
    // Also keeps the array accesses below within bounds.
    if (reply_id >= kSpecs.size()) return;
    // Counted before the data is looked at, so a property becoming unavailable counts as a change
    // too.
    ++changes_;
    Value& value = values_[reply_id];
    // Cleared first, so that a missing or unexpected value leaves the property absent instead of
    // stale. last_numbers_ is left alone: after 90.5 and then a withdrawal, number() gives nothing
    // and last_number() still gives 90.5.
    value = std::monostate{};
    if (change.data == nullptr || change.format != kSpecs[reply_id].format) return;
    switch (change.format) {
        case MPV_FORMAT_DOUBLE:
            value = *static_cast<const double*>(change.data);
            if (std::isfinite(std::get<double>(value))) last_numbers_[reply_id] = std::get<double>(value);
            break;
        case MPV_FORMAT_FLAG:
            value = *static_cast<const int*>(change.data) != 0;
            break;
        case MPV_FORMAT_STRING:
            // For a string the data points to a char pointer, not to the characters. The text
            // belongs to the event, so a cleaned copy is kept.
            if (const char* text = *static_cast<char* const*>(change.data); text != nullptr) {
                value = sanitized_mpv_text(text);
            }
            break;
        default:
            break;
    }
}

std::optional<double> ObservedProperties::number(Observed property) const {
    // get_if yields null for an absent value and for another type, so asking a flag property for a
    // number gives nothing.
    const auto* value = std::get_if<double>(&values_[static_cast<std::size_t>(property)]);
    if (value == nullptr || !std::isfinite(*value)) return std::nullopt;
    return *value;
}

std::optional<double> ObservedProperties::last_number(Observed property) const {
    return last_numbers_[static_cast<std::size_t>(property)];
}

std::optional<bool> ObservedProperties::flag(Observed property) const {
    const auto* value = std::get_if<bool>(&values_[static_cast<std::size_t>(property)]);
    if (value == nullptr) return std::nullopt;
    return *value;
}

std::optional<std::string> ObservedProperties::text(Observed property) const {
    const auto* value = std::get_if<std::string>(&values_[static_cast<std::size_t>(property)]);
    if (value == nullptr) return std::nullopt;
    return *value;
}

std::uint32_t ObservedProperties::size(Observed property) const {
    // The clamp precedes the cast because an out-of-range conversion is undefined.
    return static_cast<std::uint32_t>(std::clamp(number(property).value_or(0), 0.0, 4294967295.0));
}

}  // namespace brisquelle
