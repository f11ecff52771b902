/*
 * Maps each page to the French caption that stands for it.
 */
#include "core/main_window/page.h"

namespace brisquelle {

QString page_caption(Page page) {
    switch (page) {
    case Page::Home: return QStringLiteral("Accueil");
    case Page::Subscriptions: return QStringLiteral("Abonnements");
    case Page::Search: return QStringLiteral("Recherche");
    case Page::History: return QStringLiteral("Historique");
    case Page::Favorites: return QStringLiteral("Favoris");
    case Page::ChannelVideos: return QStringLiteral("Vidéos des abonnements");
    case Page::Watch: return QStringLiteral("Lecture");
    case Page::Settings: return QStringLiteral("Réglages");
    }
    // Reached only by a value outside the enumeration, such as 8 cast to Page; the caller then
    // gets a null string.
    return {};
}

}  // namespace brisquelle
