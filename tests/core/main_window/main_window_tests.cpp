// MainWindow's setters: a write notifies only when the value changes (images by identity, not by pixels).
// QML's side of the interface is tested under the X server in main_window_gui_tests.

#include <QMetaProperty>
#include <QSignalSpy>
#include <QVariant>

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

}  // namespace
}  // namespace brisquelle
