/*
 * Turns playback times, channel names and stream qualities into the short texts and colours shown
 * in rows and in the quality picker. Time labels go through whole_seconds, so position checks and
 * printed times round down alike.
 */
#include "core/rows/labels.h"

#include <fmt/format.h>

#include <array>
#include <cmath>
#include <limits>

#include "tools/youtube/counts.h"

namespace brisquelle {
namespace {

// Whole seconds of a non-negative time, saturating; NaN gives 0.
std::uint64_t whole_seconds(double seconds) {
    // Written as a negation because comparisons with NaN are false, so NaN takes this exit too.
    if (!(seconds > 0)) return 0;
    // This is the largest double below 2^64; converting a value beyond the integer's range would
    // be undefined.
    if (seconds >= 18446744073709549568.0) return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(std::floor(seconds));
}

// Minutes are not split into hours: 3725.9 floors to 3725 and gives "62:05".
std::string minutes_and_seconds(double seconds) {
    const std::uint64_t whole = whole_seconds(seconds);
    return fmt::format("{}:{:02}", whole / 60, whole % 60);
}

// `height` is dereferenced only when is_auto() is false, so any other request must carry one.
QString selected_label(const StreamQuality& requested) {
    return requested.is_auto() ? QStringLiteral("Auto") : QStringLiteral("%1p").arg(*requested.height);
}

}  // namespace

QString capitalize_first(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return {};
    // A character outside the basic plane takes two UTF-16 units; taking one would cut it in half.
    const qsizetype length = trimmed.at(0).isHighSurrogate() && trimmed.size() > 1 ? 2 : 1;
    return trimmed.left(length).toUpper();
}

// "A" (byte 65) gives 7 × 31 + 65 = 282, and 282 mod 8 picks palette index 2. Reading bytes as
// unsigned keeps non-ASCII names independent of the platform's char sign.
std::uint32_t avatar_hash(std::string_view utf8_name) {
    std::uint32_t h = 7;
    for (unsigned char byte : utf8_name) h = h * 31u + byte;
    return h;
}

QColor avatar_colour(std::string_view utf8_name) {
    static constexpr std::array<QRgb, 8> kPalette = {0xFF2F7D73, 0xFF3F6DB3, 0xFF7A55B5, 0xFFA8527D,
                                                      0xFFB5683C, 0xFF8A7A2E, 0xFF4B8A45, 0xFF4D6A86};
    return QColor::fromRgba(kPalette[avatar_hash(utf8_name) % 8]);
}

bool is_known_position(double position, double duration) {
    if (!is_known_time(position) || position < 0) return false;
    // An unknown or zero duration sets no upper limit. Position 100.7 passes against duration
    // 100.2, as both floor to 100.
    return !(is_known_time(duration) && duration > 0) || whole_seconds(position) <= whole_seconds(duration);
}

std::string resume_label_text(double position, double duration, bool completed) {
    if (completed) return "Revoir depuis le début";
    if (!(position >= 5) || !is_known_position(position, duration)) return "Lire depuis le début";
    if (is_known_time(duration) && duration > 0) {
        const std::uint64_t total = whole_seconds(duration);
        return fmt::format("Reprendre · {} / {}:{:02}", minutes_and_seconds(position), total / 60, total % 60);
    }
    return fmt::format("Reprendre · {}", minutes_and_seconds(position));
}

QualityOptions plan_quality_options(const StreamQuality& requested, const QStringList& shown,
                                    const std::optional<QStringList>& given) {
    QualityOptions options;
    options.labels = given ? *given : shown;
    const QString selected = selected_label(requested);
    if (!options.labels.contains(QStringLiteral("Auto"))) options.labels.prepend(QStringLiteral("Auto"));
    if (!options.labels.contains(selected)) options.labels.append(selected);
    // The index is taken after both insertions, since prepending "Auto" shifts the others. With
    // 1080p and 720p shown and 480p requested, the list becomes Auto, 1080p, 720p, 480p and the
    // index is 3.
    options.selected = static_cast<int>(options.labels.indexOf(selected));
    options.changed = options.labels != shown;
    return options;
}

}  // namespace brisquelle
