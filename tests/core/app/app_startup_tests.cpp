// Start-up and shutdown of the application run: the library and the settings it reads, the video output, the
// failure without a data folder, and the end of every thread it started.

#include "app_fixture.h"

#include <QTimer>

#include "library/database.h"
#include "library/settings.h"

namespace brisquelle::app_test {
namespace {

// Starts the application in an environment the test has set, then reads the window, the state and
// the library file to see what the start made of them. Each test enters its environment first and
// returns at once when that gives false, then calls bring_up(), and only then builds an App. The
// library file links both sides: a test fills it before the start or queries it afterwards. The
// names below are looked up after a shutdown and after a failed start; Linux keeps 15 characters
// of a thread name, hence cut ones such as "playback-progre".
const char* const kWorkerThreads[] = {"youtube-engine-", "playback-progre", "thumbnail-", "mpv-service",
                                      "resolve-", "youtube-search-", "watch-suggesti", "subscription",
                                      "home-discover"};

class AppStartup : public AppFixture {};

TEST_F(AppStartup, EmptyDataFolderGivesTheLibraryAndTheDefaultSettings) {
    if (!enter({}, {"BRISQUELLE_VIDEO_OUTPUT=software"})) return;
    bring_up(false);
    {
        App app(config());
        ASSERT_TRUE(app.start()) << "start-up failed";
        MainWindow& mw = app.main_window();
        ASSERT_TRUE(std::filesystem::exists(library_file()));
        for (const char* table : {"videos", "history", "favorites", "settings", "playback_progress",
                                  "subscriptions", "video_channels"}) {
            EXPECT_EQ(query_text(library_file(),
                                 std::string("SELECT name FROM sqlite_master WHERE type='table' AND name='") + table +
                                     "'"),
                      table);
        }
        // The defaults checked below are not stored: a first start leaves this table without a
        // row, so they come from the program and not from the file.
        EXPECT_EQ(query_text(library_file(), "SELECT COUNT(*) FROM settings"), "0");
        EXPECT_EQ(mw.buffer_choice(), 1);
        EXPECT_EQ(mw.buffer_summary().toStdString(),
                  "Tampon cible 30 s : 64 Mio avant, 8 Mio arrière par démuxeur. Démarrage sans attendre le "
                  "remplissage complet.");
        EXPECT_TRUE(mw.history_enabled());
        EXPECT_TRUE(mw.autoplay_enabled());
        EXPECT_TRUE(mw.home_discover_enabled());
        const auto& chips = mw.discover_chips()->rows();
        ASSERT_EQ(chips.size(), 10u);
        EXPECT_EQ(chips.front().toStdString(), "Tout");
        EXPECT_EQ(chips.back().toStdString(), "Podcasts");
        // Session 0 stands for no video opened yet; the first one played gets session 1.
        EXPECT_EQ(app.state().session, 0u);
        EXPECT_EQ(app.state().auto_limit, 720u);
        EXPECT_TRUE(app.state().requested_quality.is_auto());
        EXPECT_FALSE(app.opengl_output());
        // Built, not shown: the event loop shows it.
        EXPECT_FALSE(app.window()->isVisible());
        EXPECT_EQ(app.ui_timer().interval(), 16);
        EXPECT_EQ(app.ui_timer().timerType(), Qt::PreciseTimer);
        // A check for absence alone would also pass for a thread that never started, so three of
        // them are seen alive before the shutdown.
        EXPECT_TRUE(thread_started("mpv-service"));
        EXPECT_TRUE(thread_started("thumbnail-2"));
        EXPECT_TRUE(thread_started("playback-progre"));
        app.shutdown();
    }
    for (const char* name : kWorkerThreads) EXPECT_TRUE(thread_gone(name)) << name;
}

// The window's first frame comes before the tick's work and the engine selection's run of the engine; both
// follow it.
TEST_F(AppStartup, NothingRunsTheEngineBeforeTheWindowsFirstFrame) {
    if (!enter_with_stub({})) return;
    bring_up(false);
    App app(config());
    ASSERT_TRUE(app.start());
    // Empty until a frame is swapped, which keeps "no frame at all" apart from "a frame with 0
    // runs before it".
    std::optional<std::size_t> runs_at_first_frame;
    // With the window as context object the lambda runs on the window's thread even if a render
    // thread emits the signal, so it shares the variable with the poll below without a lock.
    QObject::connect(app.window(), &QQuickWindow::frameSwapped, app.window(), [&] {
        if (!runs_at_first_frame) runs_at_first_frame = t::stub_runs_in_child().size();
    });
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, app.window(), [&] {
        // Closes only once both events have happened; closing at the first frame could end the run
        // before the engine is ever called.
        if (runs_at_first_frame && !t::stub_runs_in_child().empty()) app.window()->close();
    });
    poll.start(20);
    QTimer::singleShot(30s, app.window(), [&] { app.window()->close(); });  // a bound, should the run hang
    ASSERT_TRUE(app.run());
    ASSERT_TRUE(runs_at_first_frame.has_value());
    EXPECT_EQ(*runs_at_first_frame, 0u);
    const auto runs = t::stub_runs_in_child();
    ASSERT_FALSE(runs.empty());
    EXPECT_EQ(runs.front().back(), "--version");
    app.shutdown();
}

TEST_F(AppStartup, StoredBufferChoiceAndSwitchesReachTheWindow) {
    if (!enter({}, {"BRISQUELLE_VIDEO_OUTPUT=software"})) return;
    bring_up(false);
    struct Case {
        unsigned seconds;
        bool flags;
        int choice;
        const char* summary;
    };
    // Neither case uses the default 30 s, so a setting that was not read shows up as choice 1. The
    // sizes follow the seconds: 15 s gives 32 and 4 Mio, 60 s four times as much, 128 and 16.
    const Case cases[] = {
        {15, false, 0,
         "Tampon cible 15 s : 32 Mio avant, 4 Mio arrière par démuxeur. Démarrage sans attendre le remplissage "
         "complet."},
        {60, true, 2,
         "Tampon cible 60 s : 128 Mio avant, 16 Mio arrière par démuxeur. Démarrage sans attendre le remplissage "
         "complet."},
    };
    for (const Case& c : cases) {
        {
            // The handle lives in its own block, so the test's connection is out of scope before
            // the App opens the same file. The second pass overwrites the values stored by the
            // first.
            auto db = open_library(library_file());
            ASSERT_TRUE(db);
            ASSERT_TRUE(write_buffer_seconds(*db, c.seconds));
            ASSERT_TRUE(write_history_enabled(*db, c.flags));
            ASSERT_TRUE(write_setting(*db, kAutoplaySetting, c.flags));
            ASSERT_TRUE(write_setting(*db, kHomeDiscoverSetting, c.flags));
        }
        App app(config());
        ASSERT_TRUE(app.start());
        MainWindow& mw = app.main_window();
        EXPECT_EQ(mw.buffer_choice(), c.choice) << c.seconds;
        EXPECT_EQ(mw.buffer_summary().toStdString(), c.summary);
        EXPECT_EQ(mw.history_enabled(), c.flags);
        EXPECT_EQ(mw.autoplay_enabled(), c.flags);
        EXPECT_EQ(mw.home_discover_enabled(), c.flags);
    }
}

TEST_F(AppStartup, WithoutADataFolderTheStartFailsAndStopsTheEngineWorker) {
    if (!enter({}, {"APPDATA", "XDG_DATA_HOME", "HOME", "BRISQUELLE_VIDEO_OUTPUT=software"})) return;
    ::unsetenv("APPDATA");  // the fixture's own entries come after the unsets
    bring_up(false);
    App app(config());
    const Status started = app.start();
    ASSERT_FALSE(started);
    EXPECT_EQ(started.error().message, "Dossier AppData introuvable");
    // The App is still alive here and shutdown() was not called, so the failed start() itself has
    // to end the threads it had created.
    for (const char* name : kWorkerThreads) EXPECT_TRUE(thread_gone(name)) << name;
}

TEST_F(AppStartup, OpenGlOutputUnlessSoftwareIsAskedExactly) {
    // The space before "software" is deliberate: the value is compared whole, without trimming, so
    // this one selects OpenGL.
    if (!enter({}, {"BRISQUELLE_VIDEO_OUTPUT= software"})) return;
    bring_up(true);
    App app(config());
    ASSERT_TRUE(app.start());
    EXPECT_TRUE(app.opengl_output());
}

}  // namespace
}  // namespace brisquelle::app_test
