#pragma once
// Small display texts of the video rows and of the player: the window's form of the program's texts, channel
// initial and avatar colour, resume labels, quality texts.

#include <QColor>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/stream_quality.h"

namespace brisquelle {

// A UTF-8 text of the program's records (names, messages, labels) as the window's properties and rows hold it.
inline QString q(const std::string& utf8) { return QString::fromStdString(utf8); }

// The upper-case form of the first character after trimming Unicode white space ("ß" gives "SS"); empty when
// nothing is left. The rest of the text is not returned.
QString capitalize_first(const QString& text);

// h = 7, then h = h × 31 + byte over the UTF-8 bytes (unsigned 32-bit, wrapping).
std::uint32_t avatar_hash(std::string_view utf8_name);
// Entry h mod 8 of the avatar palette (opaque).
QColor avatar_colour(std::string_view utf8_name);

// Whether a stored position is a place in a video: a known time (not 1,000 hours or more), not negative, and
// not past the end of a known duration above 0 (whole seconds compared). An unknown one offers no resume.
bool is_known_position(double position, double duration);

// "Revoir depuis le début", "Reprendre · 1:05 / 62:05", "Reprendre · 0:05" or "Lire depuis le début" (also for
// an unknown position); an unknown duration is left out.
std::string resume_label_text(double position, double duration, bool completed);

// The labels and selected index of the quality picker; `changed` tells whether the labels differ from those shown.
struct QualityOptions {
    QStringList labels;
    int selected = 0;
    bool changed = false;
};

// `given` absent: the labels shown now. "Auto" goes in front when missing, the requested label at the end.
QualityOptions plan_quality_options(const StreamQuality& requested, const QStringList& shown,
                                    const std::optional<QStringList>& given);

}  // namespace brisquelle
