// Playback events through the real service, on a machine without any sound output: a stream that the player cannot
// open is extracted once more and then reported; a video with sound plays its picture, says once in the run that no
// sound output is available, and its end plays the next one while autoplay is on, and stops otherwise; a stream
// that stops mid-video is an interruption.

#include "app_fixture.h"

#include <nlohmann/json.hpp>

#include <algorithm>

#include <fmt/format.h>

namespace brisquelle::app_test {
namespace {

using t::youtube_data;

// Any extraction answers the combined stream at `path` of the site server.
std::string extraction_answer(int port, const std::string& path) {
    return t::combined_extraction(fmt::format("https://127.0.0.1:{}{}", port, path), 320, 240);
}

// The clip on the site; one that stops mid-stream sends its first tenth and then nothing more.
struct ClipSite {
    explicit ClipSite(double seconds = 2, bool stops = false)
        : clip(t::make_clip(media.path(), {.width = 320, .height = 240, .fps = 30, .seconds = seconds})),
          site({{.path = "/clip.mp4",
                 .content_type = "video/mp4",
                 .body = t::read_file(clip),
                 .stop_after_bytes = stops ? t::read_file(clip).size() / 10 : 0}}) {}
    t::TempDir media;
    std::filesystem::path clip;
    t::SiteServer site;
    t::ProgramFolderSetup setup(const std::string& stream_path) const {
        t::ProgramFolderSetup s;
        s.site = &site;
        s.stub_engine = true;
        s.stub_rules = {
            {.when = "ytsearch", .stdout_bytes = youtube_data("search_24.json")},
            {.when = "bv*", .stdout_bytes = extraction_answer(site.port(), stream_path)},
        };
        return s;
    }
};

std::size_t extraction_runs() {
    const auto runs = t::stub_runs_in_child();
    return static_cast<std::size_t>(std::count_if(runs.begin(), runs.end(), [](const auto& run) {
        return std::find(run.begin(), run.end(), "-f") != run.end();
    }));
}

class AppPlayback : public AppFixture {
protected:
    bool enter_site(const std::string& stream_path, double seconds = 2, bool stops = false) {
        if (!t::in_program_folder()) site_.emplace(seconds, stops);
        std::vector<std::string> env = {"BRISQUELLE_VIDEO_OUTPUT=software"};
        if (site_) {
            for (std::string& entry : t::no_sound_environment(site_->media.path())) env.push_back(std::move(entry));
        }
        return enter(site_ ? site_->setup(stream_path) : t::ProgramFolderSetup{}, env);
    }
    // Searches, then plays result 0.
    void play_first(App& app) {
        MainWindow& mw = app.main_window();
        mw.set_muted(true);
        emit mw.search_requested(QStringLiteral("jazz"));
        ASSERT_TRUE(process_until([&] { return !mw.search_busy(); }));
        emit mw.play_result(0);
    }
    std::optional<ClipSite> site_;
};

TEST_F(AppPlayback, StreamThePlayerRefusesIsExtractedOnceMoreThenReported) {
    if (!enter_site("/missing.mp4")) return;
    bring_up(false);
    App app(config());
    ASSERT_TRUE(app.start());
    MainWindow& mw = app.main_window();
    play_first(app);
    ASSERT_TRUE(process_until([&] { return mw.status_text().startsWith(QStringLiteral("Lecture impossible")); },
                              60s));
    EXPECT_TRUE(mw.status_text().startsWith(QStringLiteral("Lecture impossible (MPV) : ")))
        << mw.status_text().toStdString();
    EXPECT_EQ(mw.error_message(), mw.status_text());
    EXPECT_EQ(extraction_runs(), 2u);
    EXPECT_EQ(app.state().session, 2u);
    EXPECT_FALSE(mw.stream_loading());
}

TEST_F(AppPlayback, EndOfVideoPlaysTheNextWhileAutoplayIsOn) {
    if (!enter_site("/clip.mp4")) return;
    bring_up(false);
    App app(config());
    ASSERT_TRUE(app.start());
    MainWindow& mw = app.main_window();
    play_first(app);
    const std::string first = app.shown_entries().at(0).id;
    const std::string second = app.shown_entries().at(1).id;
    ASSERT_TRUE(process_until([&] { return mw.playback_started(); }, 60s)) << mw.status_text().toStdString();
    EXPECT_TRUE(process_until([&] {
        return mw.notice_text() == QStringLiteral("Aucune sortie audio disponible : la vidéo est lue sans le son.");
    })) << mw.notice_text().toStdString();
    mw.set_notice_text({});  // as its expiry does; the next video does not say it again
    // Autoplay on: the first entry of the up-next list follows.
    ASSERT_TRUE(process_until([&] { return app.state().current_video->id == second; }, 30s))
        << mw.status_text().toStdString() << " suggestions=" << mw.watch_suggestions_available()
        << " position=" << mw.playback_position() << " duration=" << mw.playback_duration();
    ASSERT_TRUE(process_until([&] { return mw.playback_started(); }, 60s)) << mw.status_text().toStdString();
    // The first one played to its end: its position is marked completed.
    EXPECT_TRUE(process_until([&] {
        return t::query_text(library_file(),
                             "SELECT completed FROM playback_progress WHERE video_id='" + first + "'") == "1";
    }));
    mw.set_autoplay_enabled(false);
    ASSERT_TRUE(process_until([&] { return !mw.playback_started(); }, 30s));
    EXPECT_EQ(mw.status_text().toStdString(), "Lecture terminée. Cliquez sur Lecture pour relancer.");
    EXPECT_EQ(app.state().current_video->id, second);
    EXPECT_EQ(mw.notice_text().toStdString(), "");
}

// libmpv plays what its cache holds of a stream that stops coming, then reports an end of file: well before
// the known length, that is an interruption. The user is told, the place is kept (for "Reprendre", and Lecture
// plays on from it) and autoplay does not move on.
TEST_F(AppPlayback, AStreamThatStopsMidVideoIsAnInterruptionNotAnEnd) {
    if (!enter_site("/clip.mp4", 60, true)) return;
    bring_up(false);
    App app(config());
    ASSERT_TRUE(app.start());
    MainWindow& mw = app.main_window();
    play_first(app);
    const std::string first = app.shown_entries().at(0).id;
    ASSERT_TRUE(process_until([&] { return mw.playback_started(); }, 60s)) << mw.status_text().toStdString();
    const QString told = QStringLiteral(
        "Lecture interrompue : le flux s’est arrêté avant la fin. Vérifiez la connexion, puis cliquez sur Lecture "
        "pour reprendre.");
    ASSERT_TRUE(process_until([&] { return !mw.playback_started(); }, 60s));
    EXPECT_EQ(mw.status_text().toStdString(), told.toStdString());
    EXPECT_EQ(mw.error_message().toStdString(), told.toStdString());
    EXPECT_EQ(app.state().current_video->id, first) << "autoplay moved on";
    EXPECT_EQ(app.state().session, 1u);

    // The place where it stopped, as far as the tenth of the clip played.
    const std::string progress = "SELECT position || ' ' || completed FROM playback_progress WHERE video_id='" + first + "'";
    ASSERT_TRUE(process_until([&] { return !query_text(library_file(), progress).empty(); }));
    const std::string saved = query_text(library_file(), progress);
    const double place = std::stod(saved);
    EXPECT_GT(place, 2.0) << saved;
    EXPECT_LT(place, 12.0) << saved;
    EXPECT_TRUE(saved.ends_with(" 0")) << saved;

    emit mw.pause_toggle();
    EXPECT_EQ(app.state().session, 2u);
    EXPECT_NEAR(app.state().start_position, place, 1e-3);
}

}  // namespace
}  // namespace brisquelle::app_test
