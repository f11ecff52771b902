#pragma once

#include <optional>

namespace brisquelle {

// Auto takes the best stream up to the automatic ceiling; a height asks for exactly that many lines.
struct StreamQuality {
    std::optional<unsigned> height;  // absent: Auto

    static StreamQuality automatic() { return {}; }
    static StreamQuality lines(unsigned h) { return {h}; }
    bool is_auto() const { return !height.has_value(); }
    friend bool operator==(const StreamQuality&, const StreamQuality&) = default;
};

}  // namespace brisquelle
