#pragma once
// The subscriptions page in the real window over a real library file: the followed channels come from the
// library through the subscriptions controller, which the fixture wires to the window's unfollow callback as
// the application does; live and latest rows are set from the test or come from the home controller.

#include <QSignalSpy>
#include <QTest>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../library/library_support.h"
#include "../../core/controllers/grid_support.h"
#include "../pages_support.h"
#include "core/controllers/subscriptions_page.h"
#include "fixtures/fixtures.h"

namespace brisquelle::testing {

// Text.PlainText as the Text items report it.
constexpr int Text_PlainText = 0;

inline std::string channel_id(int n) { return fmt::format("UC{:022}", n); }

// Latest rows: video i with its publication day, every other one unseen.
inline std::vector<ResumeItem> latest_rows(int count) {
    std::vector<ResumeItem> rows;
    for (int i = 0; i < count; ++i) {
        ResumeItem row;
        row.video = video_row(100 + i);
        row.date_label = QStringLiteral("%1/11/2026").arg(i % 20 + 10);
        row.is_new = i % 2 == 0;
        rows.push_back(row);
    }
    return rows;
}

inline std::vector<VideoItem> live_rows(int count) {
    std::vector<VideoItem> rows = video_rows(count);
    for (VideoItem& row : rows) row.live = true;
    return rows;
}

class SubscriptionsPageFixture : public ::testing::Test {
protected:
    SubscriptionsPageFixture() : library_(std::move(open_library(dir_ / "library.sqlite")).value()) {}

    void SetUp() override {
        ASSERT_TRUE(w.ok()) << w.error();
        QObject::connect(&w.mw(), &MainWindow::unsubscribe_channel, &w.mw(),
                         [this](const QString& id) { on_unsubscribe_channel(context(), id.toStdString()); });
        w.mw().set_current_page(QStringLiteral("Abonnements"));
        w.resize(1096, 900);
        page = w.find("subscriptions_page");
        ASSERT_NE(page, nullptr);
    }

    SubscriptionsContext context() {
        return SubscriptionsContext{state_, w.mw(), library_, writer_.handle(), grid_.grid(), nullptr};
    }
    // Follows channels 1..count (the latest followed first in the list) and reloads the window's list.
    void follow(int count) {
        for (int n = 1; n <= count; ++n)
            testing_library::exec(library_,
                                  fmt::format("INSERT INTO subscriptions(id,name,logo,added) VALUES('{}','Chaîne n°{}','',{})",
                                              channel_id(n), n, 1000 + n));
        reload_subscriptions_list(context());
        w.grab();
    }
    QQuickItem* part(const char* name) { return first_below(page, QString::fromUtf8(name)); }
    QList<QQuickItem*> parts(const char* name) { return below(page, QString::fromUtf8(name)); }
    // The item's rectangle in the scroll view's content.
    QRectF in_content(QQuickItem* item) {
        auto* content = part("subscriptions_view")->property("contentItem").value<QQuickItem*>();
        return item->mapRectToItem(content, QRectF(0, 0, item->width(), item->height()));
    }
    void click(QQuickItem* item, QPointF offset = QPointF(-1, -1)) {
        const QRectF at = WindowUnderTest::scene_rect(*item);
        const QPointF point = offset.x() < 0 ? at.center() : at.topLeft() + offset;
        QTest::mouseClick(&w.window(), Qt::LeftButton, {}, point.toPoint());
        w.grab();
    }
    void scroll_to(qreal offset) {
        part("subscriptions_view")->setProperty("contentY", offset);
        w.grab();
    }

    TempDir dir_;
    LibraryConnection library_;
    testing_library::WriterUnderTest writer_{dir_ / "library.sqlite"};
    SubscriptionRequestQueue requests_{kSubscriptionRequestCapacity};
    SubscriptionReplyQueue replies_{kSubscriptionReplyCapacity};
    SubscriptionsPageState state_{requests_, replies_};
    WindowUnderTest w;
    GridUnderTest grid_{w.mw(), library_};
    QQuickItem* page = nullptr;
};

}  // namespace brisquelle::testing
