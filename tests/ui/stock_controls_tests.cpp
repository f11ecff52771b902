// The toolkit's standard controls in the window's own colours, read from the window's pixels: the buffer choice
// box on "Réglages" with its popup and focus border, and the follow field on "Abonnements" with a placeholder a
// reader can see, its focus border and its selection.

#include <QFont>
#include <QImage>
#include <QQuickItem>

#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include "pages_support.h"
#include "real_font_support.h"

namespace brisquelle::testing {
namespace {

const QColor kButtonFill(0x21, 0x25, 0x2D);
const QColor kField(0x0E, 0x10, 0x14);
const QColor kPopup(0x1C, 0x20, 0x27);
const QColor kSelected(0x2B, 0x4A, 0x46);
const QColor kMint(0x55, 0xDE, 0xC5);
const QColor kBorder(0x6F, 0x76, 0x83);
const QColor kText(0xF3, 0xF5, 0xF7);
const QColor kPlaceholder(0xA6, 0xAD, 0xB9);

// The relative luminance of a colour, and the contrast ratio of two, as the accessibility guidelines define them.
double luminance(QRgb pixel) {
    const auto channel = [](int value) {
        const double c = value / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(pixel)) + 0.7152 * channel(qGreen(pixel)) + 0.0722 * channel(qBlue(pixel));
}
double contrast(QRgb a, QRgb b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The brightest pixel of an area (the cores of a light text's glyphs).
QRgb brightest(const QImage& shot, const QRect& area) {
    QRgb best = shot.pixel(area.topLeft());
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (luminance(shot.pixel(x, y)) > luminance(best)) best = shot.pixel(x, y);
        }
    }
    return best;
}

QRect box_of(QQuickItem* item) { return WindowUnderTest::scene_rect(*item).toRect(); }

class StockControls : public MainWindowTest {};

TEST_F(StockControls, TheBufferBoxAndItsPopupTakeTheWindowColours) {
    show_settings(w);
    QQuickItem* combo = w.find("buffer_combo");
    ASSERT_NE(combo, nullptr);
    const QRect box = box_of(combo);
    QImage shot = w.grab();
    EXPECT_TRUE(near(shot.pixel(box.left() + 4, box.center().y()), kButtonFill));
    EXPECT_TRUE(near(brightest(shot, QRect(box.left() + 12, box.top() + 6, 180, box.height() - 12)), kText, 24));
    // The double arrow at the right, in the muted grey.
    EXPECT_TRUE(near(brightest(shot, QRect(box.right() - 30, box.top() + 6, 24, box.height() - 12)),
                     QColor(0xA6, 0xAD, 0xB9), 24));

    // Focus from the keyboard: the mint border.
    combo->forceActiveFocus(Qt::TabFocusReason);
    shot = w.grab();
    EXPECT_TRUE(near(shot.pixel(box.left(), box.center().y()), kMint));

    // The popup below it: the menu surface, the current entry highlighted in the selected tint, light texts.
    auto* popup = combo->property("popup").value<QObject*>();
    ASSERT_NE(popup, nullptr);
    QMetaObject::invokeMethod(popup, "open");
    ASSERT_TRUE(process_until([&] { return popup->property("opened").toBool(); }));
    shot = w.grab();
    const int entry = int(popup->property("height").toReal() / 3);
    const int top = box.bottom() + 1;
    EXPECT_TRUE(near(shot.pixel(box.left() + 4, top + entry / 2), kPopup));
    EXPECT_TRUE(near(shot.pixel(box.left() + 4, top + entry + entry / 2), kSelected));
    EXPECT_TRUE(near(shot.pixel(box.left(), top + entry / 2), kBorder)) << "the popup's frame";
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(near(brightest(shot, QRect(box.left() + 12, top + i * entry + 6, 180, entry - 12)), kText, 24))
            << "entry " << i;
    }
    // The box and its popup write in the application font.
    for (QObject* control : {static_cast<QObject*>(combo), popup}) {
        const QFont font = control->property("font").value<QFont>();
        EXPECT_EQ(font.family(), QStringLiteral("Segoe UI"));
        EXPECT_EQ(font.pixelSize(), 14);
    }
}

TEST_F(StockControls, TheFollowFieldIsDarkWithAReadablePlaceholder) {
    ASSERT_NE(show_subscriptions(w, true), nullptr);
    QQuickItem* field = w.find("address_field");
    ASSERT_NE(field, nullptr);
    const QRect box = box_of(field);
    EXPECT_EQ(field->property("font").value<QFont>().family(), QStringLiteral("Segoe UI"));
    EXPECT_EQ(field->property("font").value<QFont>().pixelSize(), 14);
    QImage shot = w.grab();
    EXPECT_TRUE(near(shot.pixel(box.left() + 4, box.center().y()), kField));
    EXPECT_TRUE(near(shot.pixel(box.left(), box.center().y()), kBorder));
    // "Collez le lien d’une chaîne YouTube…" in the muted grey, well apart from the field's fill.
    const QRgb placeholder = brightest(shot, box.adjusted(8, 4, -8, -4));
    EXPECT_TRUE(near(placeholder, kPlaceholder, 24));
    EXPECT_GE(contrast(placeholder, shot.pixel(box.left() + 4, box.center().y())), 4.5);

    field->forceActiveFocus();
    field->setProperty("text", QStringLiteral("https://www.youtube.com/@chaine"));
    shot = w.grab();
    EXPECT_TRUE(near(shot.pixel(box.left(), box.center().y()), kMint)) << "the focus border";
    EXPECT_TRUE(near(brightest(shot, box.adjusted(8, 4, -8, -4)), kText, 24));
    // The selection in mint, its text in the dark tint that reads on mint.
    QMetaObject::invokeMethod(field, "selectAll");
    shot = w.grab();
    const QRect text_area = box.adjusted(10, 8, -10, -8);
    int mint = 0, dark = 0;
    for (int y = text_area.top(); y <= text_area.bottom(); ++y) {
        for (int x = text_area.left(); x <= text_area.right(); ++x) {
            mint += near(shot.pixel(x, y), kMint, 8);
            dark += near(shot.pixel(x, y), QColor(0x06, 0x23, 0x1F), 24);
        }
    }
    EXPECT_GT(mint, 1000);
    EXPECT_GT(dark, 50);
}

}  // namespace
}  // namespace brisquelle::testing
