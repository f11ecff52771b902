// The main road in this process: a search through the stub yt-dlp, a result played from a clip that the
// loopback site server serves over HTTPS, the history row, the frames on screen, a pause that stores the
// position, stop and reopen from the stream cache, and the end of the run with no thread or child left.

#include "app_fixture.h"

#include <nlohmann/json.hpp>

#include <ctime>

#include <fmt/format.h>

#include "tools/youtube/search.h"

namespace brisquelle::app_test {
namespace {

constexpr const char* kFirstId = "x1Fh-zm9tbR";  // the first entry of search_24.json

using t::youtube_data;

// The recorded combined-stream answer, pointed at the clip on the site server.
std::string extraction_answer(int port, const std::string& clip_path) {
    return t::combined_extraction(fmt::format("https://127.0.0.1:{}{}", port, clip_path), 320, 240, kFirstId);
}

struct Road {
    t::TempDir media;
    std::filesystem::path clip = t::make_clip(media.path(), {.width = 320, .height = 240, .fps = 30, .seconds = 20});
    std::int64_t expire = static_cast<std::int64_t>(std::time(nullptr)) + 3600;
    std::string clip_path = fmt::format("/clip.mp4?expire={}", expire);
    t::SiteServer site{{.path = clip_path, .content_type = "video/mp4", .body = t::read_file(clip)}};
    t::ProgramFolderSetup setup() const {
        t::ProgramFolderSetup s;
        s.site = &site;
        s.stub_engine = true;
        s.stub_rules = {
            {.when = "ytsearch24:jazz", .stdout_bytes = youtube_data("search_24.json")},
            {.when = "ytsearch16:", .stdout_bytes = youtube_data("search_24.json")},
            {.when = kFirstId, .stdout_bytes = extraction_answer(site.port(), clip_path)},
        };
        return s;
    }
};

class AppRoad : public AppFixture, public ::testing::WithParamInterface<bool> {};

// Distinct colours of the video rectangle, quantised to 32 levels per channel.
std::size_t distinct_colours(const QImage& shot, const QRect& area) {
    std::set<QRgb> colours;
    for (int y = area.top(); y <= area.bottom(); y += 4) {
        for (int x = area.left(); x <= area.right(); x += 4) colours.insert(shot.pixel(x, y) & 0xE0E0E0);
    }
    return colours.size();
}

TEST_P(AppRoad, SearchPlayHistoryFramesPauseStopReopenAndClose) {
    const bool opengl = GetParam();
    // The clip, the server and the stub live in the parent; the child only reaches them.
    std::optional<Road> road;
    if (!t::in_program_folder()) road.emplace();
    std::vector<std::string> env;
    if (!opengl) env.push_back("BRISQUELLE_VIDEO_OUTPUT=software");
    if (!enter(road ? road->setup() : t::ProgramFolderSetup{}, env)) return;
    bring_up(opengl);
    t::TempDir shots;

    App app(config());
    ASSERT_TRUE(app.start());
    ASSERT_EQ(app.opengl_output(), opengl);
    MainWindow& mw = app.main_window();
    mw.set_muted(true);
    app.window()->show();

    // Search: the stub runs with the search's own arguments and the list is filled.
    emit mw.search_requested(QStringLiteral("jazz"));
    EXPECT_EQ(mw.current_page(), Page::Search);
    EXPECT_TRUE(mw.search_busy());
    ASSERT_TRUE(process_until([&] { return !mw.search_busy(); }));
    const auto runs = t::stub_runs_in_child();
    EXPECT_NE(std::find(runs.begin(), runs.end(), search_arguments("jazz", 24)), runs.end());
    EXPECT_EQ(mw.video_list()->rows().size(), 24u);
    EXPECT_EQ(mw.status_text().toStdString(), "24 vidéos trouvées");
    EXPECT_TRUE(mw.search_has_more());
    ASSERT_EQ(app.shown_entries().front().id, kFirstId);

    // Play the first result: extraction, playback, history row, frames.
    emit mw.play_result(0);
    EXPECT_TRUE(mw.player_visible());
    EXPECT_TRUE(mw.stream_loading());
    EXPECT_EQ(mw.status_text().toStdString(), "Extraction du flux avec yt-dlp…");
    EXPECT_EQ(app.up_next_queue().size(), 0u);  // taken over by the new video's up-next list
    ASSERT_TRUE(process_until([&] { return mw.playback_started(); }, 60s)) << mw.status_text().toStdString();
    EXPECT_EQ(mw.status_text().toStdString(), "Lecture en cours.");
    EXPECT_TRUE(process_until([&] {
        return query_text(library_file(), std::string("SELECT COUNT(*) FROM history WHERE id='") + kFirstId + "'") ==
               "1";
    }));
    EXPECT_EQ(mw.current_video_url().toStdString(), std::string("https://www.youtube.com/watch?v=") + kFirstId);
    if (!opengl) {
        ASSERT_TRUE(process_until([&] { return !mw.video_frame().isNull(); }));
    } else {
        ASSERT_TRUE(process_until([&] { return mw.video_texture().texture != 0; }));
    }
    // The settings popup's stream line: the clip's height, decoded in software on both paths here.
    EXPECT_TRUE(process_until([&] { return mw.render_size_text() == QStringLiteral("240p · logiciel"); }))
        << mw.render_size_text().toStdString();
    // The picture in the watch page's player box, whose rectangle is what the window wrote back.
    ASSERT_TRUE(process_until([&] { return mw.video_display_width() > 0; }));
    EXPECT_EQ(QRectF(mw.video_display_x(), mw.video_display_y(), mw.video_display_width(),
                     mw.video_display_height()),
              QRectF(24, 80, 852, 479.25));
    const QRect area(mw.video_display_x() + 8, mw.video_display_y() + 8, mw.video_display_width() - 16,
                     mw.video_display_height() - 16);
    ASSERT_GT(area.width(), 0);
    QImage shot;
    EXPECT_TRUE(process_until([&] {
        shot = screenshot(*x_, *app.window(), shots);
        return !shot.isNull() && distinct_colours(shot, area) >= 8;
    })) << (shot.isNull() ? 0 : distinct_colours(shot, area));
    // The suggestions job ran its own search.
    ASSERT_TRUE(process_until([&] { return !mw.watch_suggestions_loading(); }));
    EXPECT_TRUE(mw.watch_suggestions_available());

    // Pause: the player reports it and the position is stored.
    ASSERT_TRUE(process_until([&] { return mw.playback_position() > 0.5f; }, 30s));
    emit mw.pause_toggle();
    ASSERT_TRUE(process_until([&] { return !mw.playing() && app.state().paused; }));
    EXPECT_TRUE(process_until([&] {
        return !query_text(library_file(),
                           std::string("SELECT position FROM playback_progress WHERE video_id='") + kFirstId + "'")
                    .empty();
    }));
    const double stored = std::stod(query_text(
        library_file(), std::string("SELECT position FROM playback_progress WHERE video_id='") + kFirstId + "'"));
    EXPECT_GT(stored, 0.4);

    // Stop, then play again: the stream comes from the cache, no extraction runs.
    emit mw.stop_playback();
    EXPECT_EQ(mw.status_text().toStdString(), "Lecture arrêtée. Cliquez sur Lecture pour reprendre au début.");
    const std::size_t extractions_before = t::stub_runs_in_child().size();
    emit mw.pause_toggle();
    EXPECT_TRUE(app.state().from_cache);
    ASSERT_TRUE(process_until([&] { return mw.playback_started(); }, 60s)) << mw.status_text().toStdString();
    EXPECT_EQ(t::stub_runs_in_child().size(), extractions_before);
    ASSERT_TRUE(process_until([&] { return mw.playback_position() > stored + 1.0f; }, 30s));
    const float at_close = mw.playback_position();

    // Closing the window ends the loop; the shutdown leaves no worker thread and no child.
    QTimer::singleShot(50, app.window(), [&app] { app.window()->close(); });
    ASSERT_TRUE(app.run());
    // What the window held when the run returned, for a failure below.
    const std::string at_return = fmt::format("{} s of {} s, {}, « {} »", mw.playback_position(),
                                              mw.playback_duration(), mw.playing() ? "playing" : "not playing",
                                              mw.status_text().toStdString());
    app.shutdown();
    for (const char* name : {"mpv-service", "playback-progre", "thumbnail-", "youtube-engine-", "resolve-",
                             "youtube-search-", "watch-suggesti", "mpv-render"}) {
        EXPECT_TRUE(thread_gone(name)) << name;
    }
    EXPECT_EQ(child_processes(), std::vector<std::string>{});
    // The close's own save is written before the run returns.
    const double last = std::stod(query_text(
        library_file(), std::string("SELECT position FROM playback_progress WHERE video_id='") + kFirstId + "'"));
    EXPECT_GE(last, at_close - 0.001) << "at the run's return: " << at_return;
}

INSTANTIATE_TEST_SUITE_P(Outputs, AppRoad, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "OpenGl" : "Software"; });

}  // namespace
}  // namespace brisquelle::app_test
