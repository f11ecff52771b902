// What the watch page shows inside the application run, in the real window: the channel circle's picture (the
// followed channel's logo from the library, else the video's loaded thumbnail), the upload date on the meta
// line, and the next video starting on a cleared player (no picture, length or stream line of the one before).

#include "app_fixture.h"

#include <QBuffer>
#include <QQuickItem>

#include <nlohmann/json.hpp>

#include <ctime>

#include <fmt/format.h>

#include "library/database.h"

namespace brisquelle::app_test {
namespace {

// The first two entries of search_24.json, and the second's channel.
constexpr const char* kFirstId = "x1Fh-zm9tbR";
constexpr const char* kSecondId = "RIgP_58waM-";
constexpr const char* kSecondChannel = "UCYt7Gbck-bq4Ip1Akp8i598";

const QColor kThumbnailGreen(0, 200, 0);
const QColor kLogoRed(220, 0, 0);
const QColor kSecondThumbnailBlue(0, 0, 220);

std::string png_of(const QColor& colour, int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

bool near_colour(QRgb pixel, const QColor& expected) {
    return std::abs(qRed(pixel) - expected.red()) < 24 && std::abs(qGreen(pixel) - expected.green()) < 24 &&
           std::abs(qBlue(pixel) - expected.blue()) < 24;
}

QQuickItem* named(QQuickItem* root, const QString& name) {
    if (root->objectName() == name && root->isVisible()) return root;
    for (QQuickItem* child : root->childItems())
        if (QQuickItem* found = named(child, name)) return found;
    return nullptr;
}

// The served clip, the pictures, and the stub's answers: the first video plays the clip with a known date and
// view count; the second one's extraction takes long, so that the test looks at the player while it loads.
struct Site {
    t::TempDir media;
    std::filesystem::path clip = t::make_clip(media.path(), {.width = 320, .height = 240, .fps = 30, .seconds = 20});
    std::string clip_path =
        fmt::format("/clip.mp4?expire={}", static_cast<std::int64_t>(std::time(nullptr)) + 3600);
    t::SiteServer server{{
        {.path = clip_path, .content_type = "video/mp4", .body = t::read_file(clip)},
        {.path = fmt::format("/vi/{}/hqdefault.jpg", kFirstId), .host = "i.ytimg.com", .content_type = "image/png",
         .body = png_of(kThumbnailGreen, 480, 360)},
        {.path = fmt::format("/vi/{}/hqdefault.jpg", kSecondId), .host = "i.ytimg.com", .content_type = "image/png",
         .body = png_of(kSecondThumbnailBlue, 480, 360)},
        {.path = "/logo-jazz-1", .host = "yt3.ggpht.com", .content_type = "image/png", .body = png_of(kLogoRed, 120, 120)},
    }};
    t::ProgramFolderSetup setup() const {
        auto played = nlohmann::json::parse(
            t::combined_extraction(fmt::format("https://127.0.0.1:{}{}", server.port(), clip_path), 320, 240, kFirstId));
        played["upload_date"] = "20240305";
        played["view_count"] = 15300;
        played["duration"] = 20;
        t::ProgramFolderSetup s;
        s.site = &server;
        s.stub_engine = true;
        s.stub_rules = {
            {.when = "ytsearch24:jazz", .stdout_bytes = t::youtube_data("search_24.json")},
            {.when = "ytsearch16:", .stdout_bytes = "{\"entries\": []}"},
            {.when = kFirstId, .stdout_bytes = played.dump()},
            {.when = kSecondId, .stdout_bytes = played.dump(), .sleep_ms = 30000},
        };
        return s;
    }
};

class WatchInTheRun : public AppFixture {
protected:
    // The pixel at the centre of the named item, from a screenshot that is also kept beside the test logs.
    QRgb centre_pixel(App& app, const char* name, const std::string& kept) {
        QQuickItem* item = named(app.window()->contentItem(), QString::fromUtf8(name));
        if (item == nullptr) return 0;
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        const QImage shot = screenshot(*x_, *app.window(), shots_);
        if (!t::keep_screenshot(shot, QString::fromStdString(kept))) return 0;
        return shot.pixel(centre.toPoint());
    }
    t::TempDir shots_;
};

class NextVideo : public WatchInTheRun, public ::testing::WithParamInterface<bool> {};

TEST_F(WatchInTheRun, CircleShowsTheLogoElseTheThumbnailAndTheMetaLineTheDate) {
    std::optional<Site> site;
    if (!t::in_program_folder()) site.emplace();
    if (!enter(site ? site->setup() : t::ProgramFolderSetup{}, {"BRISQUELLE_VIDEO_OUTPUT=software"})) return;
    bring_up(false);
    {
        // The second video's channel is followed, with a logo the library knows.
        auto db = open_library(library_file());
        ASSERT_TRUE(db);
        const std::string follow = fmt::format(
            "INSERT INTO subscriptions(id,name,logo) VALUES('{}','Chaîne Jazz 1','https://yt3.ggpht.com/logo-jazz-1')",
            kSecondChannel);
        ASSERT_TRUE(db->execute(follow.c_str()));
    }
    App app(config());
    ASSERT_TRUE(app.start());
    MainWindow& mw = app.main_window();
    mw.set_muted(true);
    app.window()->show();
    ASSERT_TRUE(process_until([&] {
        const auto& rows = mw.followed_channels()->rows();
        return !rows.empty() && rows.front().has_logo;
    })) << "the followed channel's logo did not load";

    emit mw.search_requested(QStringLiteral("jazz"));
    ASSERT_TRUE(process_until([&] { return !mw.search_busy(); }));
    // Both thumbnails are loaded while the results are on screen.
    ASSERT_TRUE(process_until([&] {
        const auto& rows = mw.video_list()->rows();
        return rows.size() > 1 && near_colour(rows[0].thumbnail.pixel(8, 8), kThumbnailGreen) &&
               near_colour(rows[1].thumbnail.pixel(8, 8), kSecondThumbnailBlue);
    })) << "the thumbnails did not load";

    // A channel without a logo: the circle shows the video's thumbnail; the meta line gets the date.
    emit mw.play_result(0);
    ASSERT_TRUE(process_until([&] { return mw.playback_started(); }, 60s)) << mw.status_text().toStdString();
    EXPECT_TRUE(mw.current_video_has_thumbnail());
    EXPECT_FALSE(mw.current_channel_has_logo());
    EXPECT_EQ(mw.current_video_views().toStdString(), "15 k vues");
    EXPECT_EQ(mw.current_video_date().toStdString(), "5 mars 2024");
    QQuickItem* meta = named(app.window()->contentItem(), QStringLiteral("watch_meta"));
    ASSERT_NE(meta, nullptr);
    EXPECT_EQ(meta->property("text").toString().toStdString(), "15 k vues · 5 mars 2024");
    // The circle is drawn once the window has the loaded picture.
    QRgb thumbnail = 0;
    EXPECT_TRUE(process_until([&] {
        return near_colour(thumbnail = centre_pixel(app, "watch_avatar", "watch_page_circle_thumbnail"),
                           kThumbnailGreen);
    })) << QColor(thumbnail).name().toStdString();

    // The followed channel's logo wins over its video's thumbnail.
    emit mw.play_result(1);
    EXPECT_TRUE(mw.current_channel_has_logo());
    EXPECT_EQ(mw.current_video_date().toStdString(), "");
    QRgb logo = 0;
    EXPECT_TRUE(process_until([&] {
        return near_colour(logo = centre_pixel(app, "watch_avatar", "watch_page_circle_logo"), kLogoRed);
    })) << QColor(logo).name().toStdString();
}

// Opening the next video clears the picture (the software frame, and the OpenGL texture's content), the length
// and the stream line: none of the video before stays under the spinner.
TEST_P(NextVideo, StartsOnAClearedPlayer) {
    const bool opengl = GetParam();
    std::optional<Site> site;
    if (!t::in_program_folder()) site.emplace();
    std::vector<std::string> env;
    if (!opengl) env.push_back("BRISQUELLE_VIDEO_OUTPUT=software");
    if (!enter(site ? site->setup() : t::ProgramFolderSetup{}, env)) return;
    bring_up(opengl);
    App app(config());
    ASSERT_TRUE(app.start());
    ASSERT_EQ(app.opengl_output(), opengl);
    MainWindow& mw = app.main_window();
    mw.set_muted(true);
    app.window()->show();
    EXPECT_EQ(mw.render_size_text().toStdString(), "");
    emit mw.search_requested(QStringLiteral("jazz"));
    ASSERT_TRUE(process_until([&] { return !mw.search_busy(); }));

    emit mw.play_result(0);
    ASSERT_TRUE(process_until([&] { return mw.playback_started() && mw.playback_duration() > 0; }, 60s))
        << mw.status_text().toStdString();
    ASSERT_TRUE(process_until([&] { return mw.render_size_text() == QStringLiteral("240p · logiciel"); }))
        << mw.render_size_text().toStdString();
    // The left third of the picture, clear of the spinner at the centre.
    const QRect area(static_cast<int>(mw.video_display_x()) + 8, static_cast<int>(mw.video_display_y()) + 8,
                     static_cast<int>(mw.video_display_width() / 3), static_cast<int>(mw.video_display_height()) - 16);
    const auto lit_pixels = [&](const QImage& shot) {
        int lit = 0;
        for (int y = area.top(); y <= area.bottom(); y += 4) {
            for (int x = area.left(); x <= area.right(); x += 4) {
                const QRgb p = shot.pixel(x, y);
                lit += std::max({qRed(p), qGreen(p), qBlue(p)}) > 40;
            }
        }
        return lit;
    };
    QImage shot;
    ASSERT_TRUE(process_until([&] {
        shot = screenshot(*x_, *app.window(), shots_);
        return !shot.isNull() && lit_pixels(shot) > 100;
    })) << "no picture of the first video";

    emit mw.play_result(1);
    EXPECT_TRUE(mw.stream_loading());
    EXPECT_EQ(mw.playback_duration(), 0.0f);
    EXPECT_EQ(mw.render_size_text().toStdString(), "");
    EXPECT_TRUE(mw.video_frame().isNull());
    // Frames of the first stream keep coming until the service takes the new session's close: the picture must
    // be black once they stop, and stay so while the extraction (30 s) runs.
    EXPECT_TRUE(process_until([&] {
        shot = screenshot(*x_, *app.window(), shots_);
        return !shot.isNull() && lit_pixels(shot) == 0;
    }, t::kPromptly)) << "the first video's picture stays under the spinner";
    EXPECT_TRUE(t::keep_screenshot(shot, opengl ? "next_video_opengl" : "next_video_software"));
    EXPECT_TRUE(mw.stream_loading());
    EXPECT_EQ(mw.playback_duration(), 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Outputs, NextVideo, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "OpenGl" : "Software"; });

}  // namespace
}  // namespace brisquelle::app_test
