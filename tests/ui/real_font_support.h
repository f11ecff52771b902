#pragma once
// The pages the real-font tests look at, brought up in the window as a user reaches them.

#include <QColor>
#include <QQuickItem>

#include "core/models/list_models.h"
#include "window_under_test.h"

namespace brisquelle::testing {

// "Abonnements" with one followed channel; `managing` shows the follow panel and the channel's row. Null when
// the page is missing.
inline QQuickItem* show_subscriptions(WindowUnderTest& w, bool managing) {
    w.mw().followed_channels()->update_rows({ChannelItem{QStringLiteral("UC1"), QStringLiteral("Chaîne"),
                                                         QStringLiteral("C"), QColor(0x80, 0x40, 0x40), {}, false}});
    w.mw().set_has_subscriptions(true);
    w.mw().set_current_page(Page::Subscriptions);
    QQuickItem* page = w.find("subscriptions_page");
    if (page != nullptr) page->setProperty("managing", managing);
    return page;
}

// "Réglages" in a window tall enough for the whole page, history card included.
inline void show_settings(WindowUnderTest& w) {
    w.resize(1320, 1000);
    w.mw().set_current_page(Page::Settings);
    w.mw().set_settings_open(true);
}

}  // namespace brisquelle::testing
