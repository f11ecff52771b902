// MainWindow's setters: a write notifies only when the value changes (images by identity, not by pixels); the
// pages and their captions.
// QML's side of the interface is tested under the X server in main_window_gui_tests.

#include <QMetaEnum>
#include <QMetaProperty>
#include <QSignalSpy>
#include <QVariant>

#include <set>

#include <gtest/gtest.h>

#include "core/main_window/main_window.h"

namespace brisquelle {
namespace {

// Writes each value in turn through the property system and counts the notifications.
int notifications(MainWindow& window, const char* name, const QVariantList& values) {
    const QMetaProperty property = window.metaObject()->property(window.metaObject()->indexOfProperty(name));
    EXPECT_TRUE(property.isValid()) << name;
    QSignalSpy spy(&window, property.notifySignal());
    for (const QVariant& value : values) EXPECT_TRUE(property.write(&window, value)) << name;
    return static_cast<int>(spy.count());
}

TEST(MainWindowInterface, SettersNotifyOnlyOnChange) {
    const QImage frame(4, 4, QImage::Format_RGB32);
    const QImage same_pixels = frame.copy();  // another frame that happens to look the same
    struct Case {
        const char* property;
        QVariantList values;
        int expected;
    };
    const std::vector<Case> cases = {
        {"notice_text", {QStringLiteral("Lien copié"), QStringLiteral("Lien copié"), QString()}, 2},
        {"player_visible", {true, true, false, false}, 2},
        {"volume", {70.0f, 35.5f, 35.5f}, 1},  // 70 is the starting value
        {"current_channel_color", {QColor(0x3F, 0x6D, 0xB3), QColor(0x3F, 0x6D, 0xB3)}, 1},
        {"video_texture",
         {QVariant::fromValue(VideoTexture{7, 320, 240}), QVariant::fromValue(VideoTexture{7, 320, 240}),
          QVariant::fromValue(VideoTexture{7, 320, 180})},
         2},
        {"video_frame", {frame, frame, same_pixels}, 2},
    };
    for (const Case& c : cases) {
        MainWindow window;
        EXPECT_EQ(notifications(window, c.property, c.values), c.expected) << c.property;
    }
}

// "Lien copié" must not be claimed when nothing reached a clipboard (here: no GUI application at all).
TEST(MainWindowInterface, CopyWithoutAClipboardReportsNoCopy) {
    MainWindow window;
    QSignalSpy copied(&window, &MainWindow::copy_link);
    window.copy_to_clipboard(QStringLiteral("https://www.youtube.com/watch?v=abc"));
    EXPECT_EQ(copied.count(), 0);
}

// Every page the enumeration declares has its caption, and no two pages share one: the captions are the texts
// shown in the navigation and written in the trace. The page reads back through the property system as written.
TEST(MainWindowInterface, EveryPageHasItsOwnCaption) {
    struct Case {
        Page page;
        const char* caption;
    };
    const Case cases[] = {
        {Page::Home, "Accueil"},         {Page::Subscriptions, "Abonnements"},
        {Page::Search, "Recherche"},     {Page::History, "Historique"},
        {Page::Favorites, "Favoris"},    {Page::ChannelVideos, "Vidéos des abonnements"},
        {Page::Watch, "Lecture"},        {Page::Settings, "Réglages"},
    };
    const QMetaEnum pages = QMetaEnum::fromType<Page>();
    std::set<int> listed;
    for (const Case& c : cases) {
        EXPECT_EQ(page_caption(c.page), QString::fromUtf8(c.caption));
        EXPECT_EQ(PageCaptions::text(c.page), QString::fromUtf8(c.caption));
        listed.insert(static_cast<int>(c.page));
        MainWindow window;
        ASSERT_TRUE(window.setProperty("current_page", QVariant::fromValue(c.page)));
        EXPECT_EQ(window.current_page(), c.page) << c.caption;
        EXPECT_EQ(window.property("current_page").value<Page>(), c.page) << c.caption;
    }
    std::set<QString> captions;
    for (int i = 0; i < pages.keyCount(); ++i) {
        const auto page = static_cast<Page>(pages.value(i));
        EXPECT_TRUE(listed.count(pages.value(i))) << pages.key(i) << " has no row here";
        EXPECT_FALSE(page_caption(page).isEmpty()) << pages.key(i);
        EXPECT_TRUE(captions.insert(page_caption(page)).second) << pages.key(i);
    }
}

}  // namespace
}  // namespace brisquelle
