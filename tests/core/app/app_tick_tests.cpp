// The tick's handling of what the playback service reports, with the service's channels held by the test:
// frames of every size, the stream line, a status before the stream is loaded, the Auto step-down after 8 s of
// buffering on the test's clock, player errors, the end of a video, and a digit key pressed before the duration.
// Where a case shows what one tick makes of a report, the test runs that tick itself.

#include "app_fixture.h"

#include <QTest>

#include <fmt/format.h>

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cstdio>

#include "playback/playback_service.h"
#include "playback/video_pixels.h"

namespace brisquelle::app_test {
namespace {

VideoFrame frame_of(std::uint32_t width, std::uint32_t height) {
    auto pixels = std::make_shared<PixelBuffer>(std::size_t{width} * height * 3);
    return VideoFrame{width, height, pixels, nullptr, Instant{}};
}

class AppTick : public AppFixture {
protected:
    // A run whose playback service is `service`.
    AppConfig config_with(FakeService& service) {
        AppConfig cfg = config();
        cfg.playback = service.factory();
        return cfg;
    }
    // Searches, then plays the first result: the id of the video whose session 1 was asked to open.
    std::string play_first_result(App& app, FakeService& service) {
        MainWindow& mw = app.main_window();
        emit mw.search_requested(QStringLiteral("jazz"));
        EXPECT_TRUE(process_until([&] { return !mw.search_busy(); }));
        if (app.shown_entries().empty()) return {};
        const std::string id = app.shown_entries().front().id;
        emit mw.play_result(0);
        EXPECT_NE(service.wait_for<request::Open>(1), nullptr);
        return id;
    }
};

TEST_F(AppTick, FramesStatusStepDownErrorsAndTheEnd) {
    if (!enter_with_results()) return;
    FakeService service;
    App app(config_with(service));
    ASSERT_TRUE(app.start());
    MainWindow& mw = app.main_window();
    const std::string id = play_first_result(app, service);
    const auto* open = service.wait_for<request::Open>(1);
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->buffer_seconds, 30);
    EXPECT_EQ(mw.status_text().toStdString(), "Initialisation de libmpv et ouverture du flux…");

    // A status before the stream is loaded changes nothing.
    service.send(event::Status{.session = 1, .time_pos = 7, .duration = 20});
    app.tick();
    EXPECT_EQ(mw.playback_position(), 0.0f);
    service.send(event::Loaded{1});
    ASSERT_TRUE(process_until([&] { return mw.playback_started(); }));
    // Written by the position saver's thread.
    EXPECT_TRUE(process_until(
        [&] { return query_text(library_file(), "SELECT COUNT(*) FROM history WHERE id='" + id + "'") == "1"; }));

    // The reported mute state reaches the window only when it changes: statuses sent before a mute command
    // took effect leave the user's newer choice (so a second M within one status period still toggles).
    struct MuteCase {
        bool user;      // the window's value before the status, as the user left it
        bool reported;  // the status's mute
        bool shown;     // the window's value after it
    };
    const MuteCase mute_cases[] = {{true, false, true}, {true, true, true}, {false, true, false}, {false, false, false},
                                   {true, false, true}};
    for (const MuteCase& m : mute_cases) {
        mw.set_muted(m.user);
        service.send(event::Status{.session = 1, .time_pos = 1, .duration = 20, .mute = m.reported});
        ASSERT_TRUE(process_until([&] { return mw.playback_position() == 1.0f; }));
        EXPECT_EQ(mw.muted(), m.shown) << "case " << &m - mute_cases;
        mw.set_playback_position(0);
    }
    mw.set_muted(false);

    // The "Flux" line has one writer, the stream's report of its decoded height and decoding; nothing before it,
    // and the frames do not overwrite it.
    EXPECT_EQ(mw.render_size_text().toStdString(), "");
    service.send(event::VideoInfo{1, 1280, 720, std::string("no")});
    ASSERT_TRUE(process_until([&] { return !mw.render_size_text().isEmpty(); }));
    EXPECT_EQ(mw.render_size_text().toStdString(), "720p · logiciel");
    service.send(event::VideoInfo{1, 1280, 720, std::string("vaapi")});
    ASSERT_TRUE(process_until([&] { return mw.render_size_text() == QStringLiteral("720p · vaapi"); }));
    service.send(event::VideoInfo{1, 1280, 720, std::string("no")});

    // Frame sizes: 2..1920 × 2..1080 are shown, others refused; a frame of another session is dropped.
    struct FrameCase {
        std::uint64_t session;
        std::uint32_t width, height;
        bool shown;
    };
    const FrameCase frames[] = {{1, 1920, 1080, true}, {1, 2, 2, true},     {1, 1921, 1080, false},
                                {1, 1920, 1081, false}, {1, 1, 100, false}, {0, 640, 360, false}};
    for (const FrameCase& f : frames) {
        mw.set_status_text({});
        mw.set_video_frame(QImage());
        service.mailbox->put(f.session, frame_of(f.width, f.height));
        app.tick();
        if (f.shown) {
            EXPECT_EQ(mw.video_frame().size(), QSize(int(f.width), int(f.height))) << f.width << "x" << f.height;
            EXPECT_EQ(mw.render_size_text().toStdString(), "720p · logiciel");
        } else {
            EXPECT_TRUE(mw.video_frame().isNull()) << f.width << "x" << f.height;
            EXPECT_EQ(mw.status_text().toStdString(),
                      f.session == 1 ? "Image vidéo invalide reçue du lecteur." : "");
        }
    }

    // The window's image is the frame's own buffer, in the layout both renderers draw without converting it, and
    // shows libmpv's colours: red 200, green 100, blue 50 rendered as "rgb0".
    auto pixels = std::make_shared<PixelBuffer>(std::size_t{4} * 4 * 2);
    const std::array<std::uint8_t, 4> rgb0{200, 100, 50, 0};
    for (std::size_t i = 0; i < 8; ++i) std::copy_n(rgb0.data(), 4, pixels->data() + 4 * i);
    rgb0_to_rgb32_in_place(pixels->data(), 8);
    service.mailbox->put(1, VideoFrame{4, 2, pixels, nullptr, Instant{}});
    app.tick();
    const QImage shown = mw.video_frame();
    EXPECT_EQ(shown.format(), QImage::Format_RGB32);
    EXPECT_EQ(shown.constBits(), pixels->data());
    EXPECT_EQ(shown.pixel(3, 1), qRgb(200, 100, 50));

    // Eight seconds of buffering under Auto reopen at the position with the next lower ceiling.
    const event::Status buffering{.session = 1, .time_pos = 12.5, .duration = 20, .paused_for_cache = true};
    service.send(buffering);
    ASSERT_TRUE(process_until([&] { return mw.buffering(); }));
    EXPECT_EQ(mw.status_text().toStdString(), "Mise en mémoire tampon…");
    clock_.advance(7900ms);
    service.send(buffering);
    app.tick();
    EXPECT_EQ(app.state().session, 1u);
    clock_.advance(100ms);
    service.send(buffering);
    ASSERT_TRUE(process_until([&] { return app.state().session == 2; }));
    EXPECT_EQ(app.state().auto_limit, 480u);
    EXPECT_EQ(app.state().start_position, 12.5);
    // The reopened stream starts without the length and the stream line of the one before.
    EXPECT_EQ(mw.playback_duration(), 0.0f);
    EXPECT_EQ(mw.render_size_text().toStdString(), "");
    ASSERT_NE(service.wait_for<request::Open>(2), nullptr);

    // A first player error before loading extracts once more; the second is reported and closes the session.
    service.send(event::Error{2, "boom"});
    ASSERT_TRUE(process_until([&] { return app.state().session == 3; }));
    ASSERT_NE(service.wait_for<request::Open>(3), nullptr);
    service.collect();
    const auto closes_of = [&](std::uint64_t session) {
        service.collect();
        return std::count_if(service.seen.begin(), service.seen.end(), [session](const PlaybackRequest& r) {
            const auto* close = std::get_if<request::Close>(&r);
            return close != nullptr && close->session == session;
        });
    };
    ASSERT_EQ(closes_of(3), 1);  // the one that opened session 3
    service.send(event::Error{3, "boom"});
    ASSERT_TRUE(process_until([&] { return closes_of(3) == 2; }));
    EXPECT_EQ(mw.status_text().toStdString(), "Lecture impossible (MPV) : boom");
    EXPECT_EQ(mw.error_message().toStdString(), "Lecture impossible (MPV) : boom");

    // The end with autoplay off.
    mw.set_autoplay_enabled(false);
    emit mw.pause_toggle();  // not playing: opens the video again, session 4
    ASSERT_NE(service.wait_for<request::Open>(4), nullptr);
    service.send(event::Loaded{4});
    service.send(event::Ended{4});
    ASSERT_TRUE(process_until([&] { return closes_of(4) == 2; }));
    EXPECT_EQ(mw.status_text().toStdString(), "Lecture terminée. Cliquez sur Lecture pour relancer.");
    EXPECT_FALSE(mw.playback_started());
}

// Closing the window mid-video stores the place of the close. The close releases the render context, after which
// libmpv (with no sound output) reports position 0; the shutdown's save must not store that over the user's place.
TEST_F(AppTick, ThePositionSavedAtTheCloseIsTheOneKept) {
    if (!enter_with_results()) return;
    FakeService service;
    App app(config_with(service));
    ASSERT_TRUE(app.start());
    MainWindow& mw = app.main_window();
    ASSERT_TRUE(show_window(app));
    const std::string id = play_first_result(app, service);
    ASSERT_FALSE(id.empty());
    service.send(event::Loaded{1});
    ASSERT_TRUE(process_until(
        [&] { return query_text(library_file(), "SELECT COUNT(*) FROM history WHERE id='" + id + "'") == "1"; }));
    service.send(event::Status{.session = 1, .time_pos = 7.5, .duration = 20});
    ASSERT_TRUE(process_until([&] { return mw.playback_position() == 7.5f; }));

    app.window()->close();
    service.send(event::Status{.session = 1, .time_pos = 0, .duration = 20});
    ASSERT_TRUE(process_until([&] { return mw.playback_position() == 0.0f; }));
    app.shutdown();
    EXPECT_EQ(query_text(library_file(), "SELECT position FROM playback_progress WHERE video_id='" + id + "'"), "7.5");
}

// Another program holds the library's write lock for longer than the busy time-out (a second instance, a feed
// refresh) while the user marks a favourite, unfollows a channel and a video loads: the window keeps drawing and
// shows each choice, nothing is reported, and the favourite, the unfollow and the history row are stored once the
// lock is free.
TEST_F(AppTick, WritesWaitForAnotherProgramsLockWhileTheWindowDraws) {
    if (!enter_with_results()) return;
    const std::string channel = "UCaaaaaaaaaaaaaaaaaaaaaa";
    {
        auto db = open_library(library_file());
        ASSERT_TRUE(db);
        ASSERT_TRUE(db->execute(("INSERT INTO subscriptions(id,name,logo) VALUES('" + channel + "','Un','')").c_str()));
    }
    FakeService service;
    App app(config_with(service));
    ASSERT_TRUE(app.start());
    MainWindow& mw = app.main_window();
    ASSERT_TRUE(show_window(app));
    ASSERT_EQ(mw.followed_channels()->rows().size(), 1u);
    const std::string id = play_first_result(app, service);
    ASSERT_FALSE(id.empty());
    const std::string viewed = "SELECT COUNT(*) FROM history WHERE id='" + id + "'";
    const std::string favourite = "SELECT COUNT(*) FROM favorites WHERE id='" + id + "'";
    const std::string followed = "SELECT COUNT(*) FROM subscriptions";

    FrameCount frames(*app.window());
    t::LibraryLockHolder holder(library_file());
    ASSERT_TRUE(holder.holding());
    emit mw.tile_favorite_toggled(0);
    EXPECT_EQ(mw.notice_text().toStdString(), "Ajoutée aux favoris");
    EXPECT_TRUE(mw.video_list()->rows().front().favorite);
    mw.set_notice_text({});
    emit mw.unsubscribe_channel(QString::fromStdString(channel));
    EXPECT_EQ(mw.subscriptions_status_text().toStdString(), "Abonnement supprimé ; lecture inchangée.");
    EXPECT_TRUE(mw.followed_channels()->rows().empty());
    service.send(event::Loaded{1});
    ASSERT_TRUE(process_until([&] { return mw.playback_started(); }));
    ASSERT_TRUE(frames.draw_for(30, 3500ms));
    EXPECT_EQ(mw.status_text().toStdString(), "Lecture en cours.");
    EXPECT_EQ(mw.notice_text().toStdString(), "");
    EXPECT_TRUE(mw.current_video_favorite());
    EXPECT_TRUE(mw.followed_channels()->rows().empty());
    EXPECT_EQ(query_text(library_file(), viewed), "0");
    EXPECT_EQ(query_text(library_file(), favourite), "0");
    EXPECT_EQ(query_text(library_file(), followed), "1");

    holder.release();
    ASSERT_TRUE(process_until([&] {
        return query_text(library_file(), viewed) == "1" && query_text(library_file(), favourite) == "1" &&
               query_text(library_file(), followed) == "0";
    }));
    emit mw.navigate(Page::History);
    ASSERT_TRUE(process_until([&] { return mw.video_list()->count() == 1; }));
    EXPECT_EQ(mw.video_list()->rows()[0].id.toStdString(), id);
    EXPECT_TRUE(mw.video_list()->rows()[0].favorite);
    EXPECT_TRUE(mw.followed_channels()->rows().empty());
    EXPECT_EQ(mw.notice_text().toStdString(), "");
}

// The renderer's display size follows the player where it is shown: the watch box, then the mini-player.
TEST_F(AppTick, DisplaySizeFollowsThePlayerIntoTheMiniPlayer) {
    if (!enter_with_results()) return;
    FakeService service;
    App app(config_with(service));
    ASSERT_TRUE(app.start());
    MainWindow& mw = app.main_window();
    app.window()->show();
    ASSERT_FALSE(play_first_result(app, service).empty());
    const auto display = [&] { return unpack_size(service.config->display_size.load()); };
    ASSERT_TRUE(process_until([&] { return display() == FrameSize{852, 479}; })) << display().width;

    // Escape on the watch page: the 400 × 225 mini-player in the corner.
    emit mw.hide_player();
    ASSERT_FALSE(mw.player_visible());
    EXPECT_TRUE(process_until([&] { return display() == FrameSize{400, 225}; }))
        << display().width << "×" << display().height;
}

// A digit pressed in the window once the video is loaded but before a status carried its duration seeks with the
// first status that does; the key itself sends nothing.
TEST_F(AppTick, ADigitPressedBeforeTheDurationSeeksWithTheStatusThatBringsIt) {
    if (!enter_with_results()) return;
    FakeService service;
    App app(config_with(service));
    ASSERT_TRUE(app.start());
    MainWindow& mw = app.main_window();
    QQuickWindow* window = app.window();
    window->show();
    window->requestActivate();
    ASSERT_TRUE(process_until([&] { return window->isExposed() && window->isActive(); }));
    ASSERT_FALSE(play_first_result(app, service).empty());
    service.send(event::Loaded{1});
    const QList<QQuickItem*> scopes = items_named(window->contentItem(), QStringLiteral("player_key_scope"));
    ASSERT_EQ(scopes.size(), 1);
    ASSERT_TRUE(process_until([&] { return mw.playback_started() && scopes.front()->hasActiveFocus(); }));
    ASSERT_EQ(mw.playback_duration(), 0.0f);

    const auto seeks = [&] {
        service.collect();
        std::vector<double> positions;
        for (const auto& r : service.seen) {
            const auto* command = std::get_if<request::Command>(&r);
            const auto* seek = command != nullptr ? std::get_if<Seek>(&command->command) : nullptr;
            if (seek != nullptr && command->session == 1) positions.push_back(seek->position);
        }
        return positions;
    };
    QTest::keyClick(window, Qt::Key_7);
    app.tick();
    EXPECT_EQ(seeks(), std::vector<double>{});
    service.send(event::Status{.session = 1, .time_pos = 0.5, .duration = 40});
    EXPECT_TRUE(process_until([&] { return !seeks().empty(); }));
    EXPECT_EQ(seeks(), std::vector<double>{28});
}

// A paused video on the watch page leaves the tick at its idle pace, and its periodic position save writes only
// a place that moved: the library sees one write per place (a trigger counts the writes).
TEST_F(AppTick, APausedVideoRestsTheTickAndSavesItsPlaceOnce) {
    if (!enter_with_results()) return;
    FakeService service;
    App app(config_with(service));
    ASSERT_TRUE(app.start());
    MainWindow& mw = app.main_window();
    app.window()->show();
    const std::string id = play_first_result(app, service);
    ASSERT_FALSE(id.empty());
    service.send(event::Loaded{1});
    ASSERT_TRUE(process_until(
        [&] { return query_text(library_file(), "SELECT COUNT(*) FROM history WHERE id='" + id + "'") == "1"; }));
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(library_file().c_str(), &db), SQLITE_OK);
    // The program's writer and its read-ahead may hold the library for a moment on a busy machine.
    sqlite3_busy_timeout(db, 30000);
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TABLE save_log(position REAL);"
                           "CREATE TRIGGER log_insert AFTER INSERT ON playback_progress "
                           "BEGIN INSERT INTO save_log VALUES(NEW.position); END;"
                           "CREATE TRIGGER log_update AFTER UPDATE ON playback_progress "
                           "BEGIN INSERT INTO save_log VALUES(NEW.position); END;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    const auto saves = [&] { return query_text(library_file(), "SELECT group_concat(position, ' ') FROM save_log"); };
    const auto interval = [&] { return app.ui_timer().intervalAsDuration(); };

    // Playing: the 16 ms pace.
    service.send(event::Status{.session = 1, .time_pos = 7.5, .duration = 20});
    ASSERT_TRUE(process_until([&] { return mw.playing(); }));
    process_for(300ms);
    EXPECT_EQ(interval(), 16ms);

    // Paused: the pause's save, then the idle pace, and the periodic saves find the place already written.
    service.send(event::Status{.session = 1, .time_pos = 7.5, .duration = 20, .pause = true});
    ASSERT_TRUE(process_until([&] { return saves() == "7.5"; })) << saves();
    EXPECT_TRUE(process_until([&] { return interval() == 1000ms; }, 20s));
    for (int i = 0; i < 2; ++i) {
        clock_.advance(10s);
        app.tick();
    }
    // A seek while paused moves the place: the next periodic save writes it, behind any earlier write.
    service.send(event::Status{.session = 1, .time_pos = 12, .duration = 20, .pause = true});
    ASSERT_TRUE(process_until([&] { return mw.playback_position() == 12.0f; }));
    clock_.advance(10s);
    app.tick();
    ASSERT_TRUE(process_until([&] { return saves().ends_with("12.0"); })) << saves();
    EXPECT_EQ(saves(), "7.5 12.0");
}

}  // namespace
}  // namespace brisquelle::app_test
