// Pictures of the pages and of the watch page at several widths, for a person to look at: scripts/screenshots.sh
// runs this program (not a test: what the pictures must show is checked by the window tests) and names the
// folder in BRISQUELLE_SCREENSHOT_DIR.

#include <QQuickItem>

#include <cstdlib>

#include <gtest/gtest.h>

#include "pages_support.h"
#include "watch/watch_support.h"

namespace brisquelle::testing {
namespace {

class Pictures : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(std::getenv("BRISQUELLE_SCREENSHOT_DIR"), nullptr) << "no folder for the pictures";
        ASSERT_TRUE(w.ok()) << w.error();
    }
    WindowUnderTest w;
};

TEST_F(Pictures, Pages) {
    w.mw().video_list()->update_rows(video_rows(12));
    w.mw().home_discover_list()->update_rows(video_rows(6));
    for (int width : {1320, 1000}) {
        w.resize(width, 780);
        for (Page page : {Page::History, Page::ChannelVideos, Page::Home}) {
            w.mw().set_current_page(page);
            const QString name = QStringLiteral("pages_%1_%2_%3")
                                     .arg(page_caption(page).replace(' ', '_'))
                                     .arg(width)
                                     .arg(QString::fromStdString(renderer_name()));
            EXPECT_TRUE(keep_screenshot(w.grab(), name)) << name.toStdString();
        }
    }
}

TEST_F(Pictures, WatchPage) {
    w.mw().set_video_frame(solid_frame(QColor(0xC0, 0x20, 0x20)));
    w.mw().watch_suggestions()->update_rows(video_rows(8));
    w.mw().set_current_video_views(QStringLiteral("1 234 vues"));
    w.mw().set_current_video_date(QStringLiteral("12/03/2024"));
    w.mw().set_current_video_description(QStringLiteral("Une soirée de musique en plein air."));
    w.mw().set_current_video_followers(QStringLiteral("12 k abonnés"));
    show_watch_page(w);
    struct Shot {
        int width, height;
        bool wide;
        double offset;  // scrolled this far (the stacked list under the details)
    };
    QQuickItem* view = part(w, "watch_view");
    for (const Shot& s : {Shot{1320, 780, false, 0}, Shot{1320, 780, true, 0}, Shot{1000, 780, false, 0},
                          Shot{1000, 780, false, 600}, Shot{640, 520, false, 0}}) {
        w.resize(s.width, s.height);
        w.mw().set_wide_watch_layout(s.wide);
        view->setProperty("contentY", s.offset);
        const QString name = QStringLiteral("watch_%1x%2%3%4_%5")
                                 .arg(s.width)
                                 .arg(s.height)
                                 .arg(s.wide ? QStringLiteral("_wide") : QString())
                                 .arg(s.offset > 0 ? QStringLiteral("_scrolled") : QString())
                                 .arg(QString::fromStdString(renderer_name()));
        EXPECT_TRUE(keep_screenshot(w.grab(), name)) << name.toStdString();
    }
}

}  // namespace
}  // namespace brisquelle::testing
