#pragma once
// The fixed chips of the home page's discover row, in display order.

#include <array>
#include <string_view>

namespace brisquelle {

struct DiscoverChip {
    std::string_view label;
    std::string_view query;  // empty: no search
};

inline constexpr std::array<DiscoverChip, 10> kDiscoverChips = {{
    {"Tout", ""},
    {"Musique", "musique"},
    {"Jeux vidéo", "jeux vidéo"},
    {"En direct", "en direct"},
    {"Actualités", "actualités"},
    {"Sport", "sport"},
    {"Cuisine", "recettes de cuisine"},
    {"Science", "vulgarisation scientifique"},
    {"Humour", "humour"},
    {"Podcasts", "podcast"},
}};

}  // namespace brisquelle
