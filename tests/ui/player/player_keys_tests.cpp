// The player's key map in the real window: every shortcut with the callbacks it raises and whether it shows
// the controls, seeks clamped to the clip or to the live window, a digit kept until the length it seeks in is
// known, F and Escape acting once on release, and Escape giving the mini-player with the header kept.

#include <functional>

#include "player_support.h"

namespace brisquelle::testing {
namespace {

using Calls = std::vector<std::string>;

TEST_F(PlayerInWindow, KeyMap) {
    MainWindow& m = w.mw();
    const std::string trace = "input_trace player.key";
    struct Case {
        const char* name;
        std::function<void()> prepare;
        int code;
        QString text;
        Calls expected;  // after the trace of the key
        bool shows_controls;
    };
    auto at = [&](float position) { return [&m, position] { m.set_playback_position(position); }; };
    auto nothing = [] {};
    auto live = [&](bool window, float offset) {
        return [&m, window, offset] {
            m.set_is_live(true);
            m.set_live_window_available(window);
            m.set_live_window_length(60);
            m.set_live_window_position(offset);
            m.set_playback_position(5000);
            m.set_playback_duration(5000);
        };
    };
    const Case cases[] = {
        {"space", nothing, Qt::Key_Space, " ", {"pause_toggle"}, true},
        {"k", nothing, Qt::Key_K, "K", {"pause_toggle"}, true},
        {"space while loading", [&] { m.set_stream_loading(true); }, Qt::Key_Space, " ", {}, false},
        {"left", at(10), Qt::Key_Left, "", {"seek 5"}, true},
        {"right near the end", at(18), Qt::Key_Right, "", {"seek 20"}, true},
        {"j at 3", at(3), Qt::Key_J, "j", {"seek 0"}, true},
        {"l 5 s before the end", at(15), Qt::Key_L, "L", {"seek 20"}, true},
        {"left without a stream", [&] { m.set_playback_started(false); }, Qt::Key_Left, "", {}, false},
        {"right with no duration", [&] { m.set_playback_duration(0); }, Qt::Key_Right, "", {}, false},
        {"live left in the window", live(true, 50), Qt::Key_Left, "", {"seek 45"}, true},
        {"live l at the edge", live(true, 55), Qt::Key_L, "l", {"seek 60"}, true},
        {"live j near the start", live(true, 4), Qt::Key_J, "j", {"seek 0"}, true},
        {"live without a window", live(false, 0), Qt::Key_Right, "", {}, false},
        {"live digit", live(true, 10), Qt::Key_5, "5", {"seek 30"}, true},
        {"up at 97", [&] { m.set_volume(97); }, Qt::Key_Up, "", {"volume_set 100"}, true},
        {"down at 2", [&] { m.set_volume(2); }, Qt::Key_Down, "", {"volume_set 0"}, true},
        {"m", [&] { m.set_muted(false); }, Qt::Key_M, "m", {"mute_changed true"}, true},
        {"M while muted", [&] { m.set_muted(true); }, Qt::Key_M, "M", {"mute_changed false"}, true},
        {"t", nothing, Qt::Key_T, "t", {}, false},
        {"n with a next video", [&] { m.set_watch_suggestions_available(true); }, Qt::Key_N, "n",
         {"play_up_next"}, false},
        {"n without", [&] { m.set_watch_suggestions_available(false); }, Qt::Key_N, "N", {}, false},
        {"> at the fastest", [&] { player->setProperty("speed_index", 7); }, Qt::Key_Greater, ">",
         {"speed_changed 2"}, true},
        {"< at the slowest", [&] { player->setProperty("speed_index", 0); }, Qt::Key_Less, "<",
         {"speed_changed 0.25"}, true},
        {"> from normal", nothing, Qt::Key_Greater, ">", {"speed_changed 1.25"}, true},
        {"5", nothing, Qt::Key_5, "5", {"seek 10"}, true},
        {"0", nothing, Qt::Key_0, "0", {"seek 0"}, true},
        {"9 without a stream", [&] { m.set_playback_started(false); }, Qt::Key_9, "9", {}, false},
        {"another key", nothing, Qt::Key_X, "x", {}, false},
        {"i", nothing, Qt::Key_I, "i", {"hide_player"}, false},
        {"i in the mini-player", [&] { m.set_player_visible(false); }, Qt::Key_I, "I", {"show_player"}, false},
        {"escape", nothing, Qt::Key_Escape, "\x1b", {"hide_player"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m.set_is_live(false);
        m.set_live_window_available(false);
        m.set_stream_loading(false);
        m.set_playback_started(true);
        m.set_playback_duration(20);
        m.set_playback_position(10);
        m.set_player_visible(true);
        player->setProperty("speed_index", 3);
        c.prepare();
        settle();
        key(QEvent::KeyPress, c.code, c.text);
        Calls expected{trace};
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        EXPECT_EQ(calls, expected);
        EXPECT_EQ(controls_visible(), c.shows_controls);
        key(QEvent::KeyRelease, c.code, c.text);
        EXPECT_EQ(calls, expected) << "the release acts on nothing";
    }
    // The speed keys move one index each and stay within the eight speeds.
    EXPECT_EQ(player->property("speed_index").toInt(), 3);
    m.set_player_visible(true);
    settle();
    for (int i = 0; i < 5; ++i) tap(Qt::Key_Greater, ">");
    EXPECT_EQ(player->property("speed_index").toInt(), 7);
    EXPECT_EQ(calls.back(), "speed_changed 2");
}

// A digit pressed once the file plays but before the player reports its length shows the controls and is kept,
// the latest one; it seeks once, as soon as the length arrives: the clip's duration, or the live window with its
// length (the window can be announced first). A new file drops it.
TEST_F(PlayerInWindow, ADigitBeforeTheLengthSeeksWhenTheLengthArrives) {
    MainWindow& m = w.mw();
    const std::string trace = "input_trace player.key";
    struct Case {
        const char* name;
        bool live;
        std::function<void()> length_arrives;
        std::function<void()> length_changes;
        Calls expected;  // after the traces of the two digits
    };
    const Case cases[] = {
        {"clip", false, [&] { m.set_playback_duration(40); }, [&] { m.set_playback_duration(50); }, {"seek 28"}},
        {"live window",
         true,
         [&] {
             m.set_live_window_available(true);
             m.set_live_window_length(60);
         },
         [&] { m.set_live_window_length(70); },
         {"seek 42"}},
        {"a new file",
         false,
         [&] {
             m.set_playback_started(false);
             m.set_stream_loading(true);
             m.set_stream_loading(false);
             m.set_playback_started(true);
             m.set_playback_duration(40);
         },
         [&] { m.set_playback_duration(50); },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m.set_is_live(c.live);
        m.set_live_window_available(false);
        m.set_live_window_length(0);
        m.set_stream_loading(false);
        m.set_playback_started(true);
        m.set_playback_duration(0);
        m.set_playback_position(0);
        m.set_player_visible(true);
        settle();
        tap(Qt::Key_3, "3");
        tap(Qt::Key_7, "7");
        Calls expected{trace, trace};
        EXPECT_EQ(calls, expected);
        EXPECT_TRUE(controls_visible());
        c.length_arrives();
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        EXPECT_EQ(calls, expected);
        c.length_changes();
        EXPECT_EQ(calls, expected) << "the kept digit seeks once";
    }
}

// Volume, mute and the wide layout are the window's own values: the keys change them there.
TEST_F(PlayerInWindow, KeysWriteTheWindowsValues) {
    MainWindow& m = w.mw();
    m.set_volume(70);
    tap(Qt::Key_Up, "");
    EXPECT_EQ(m.volume(), 75.0f);
    tap(Qt::Key_M, "m");
    tap(Qt::Key_M, "m");
    tap(Qt::Key_M, "m");
    EXPECT_TRUE(m.muted());
    EXPECT_EQ((Calls{calls.end() - 2, calls.end()}), (Calls{"input_trace player.key", "mute_changed true"}));
    EXPECT_FALSE(m.wide_watch_layout());
    tap(Qt::Key_T, "T");
    EXPECT_TRUE(m.wide_watch_layout());
    tap(Qt::Key_T, "t");
    EXPECT_FALSE(m.wide_watch_layout());
}

// F acts on its release, once however long it is held; Escape leaves cinema mode on its release and otherwise
// gives the mini-player in the window's corner with the header kept.
TEST_F(PlayerInWindow, FullScreenAndEscapeKeys) {
    MainWindow& m = w.mw();
    key(QEvent::KeyPress, Qt::Key_F, "f");
    EXPECT_EQ(calls, Calls{});
    for (int i = 0; i < 3; ++i) {
        key(QEvent::KeyRelease, Qt::Key_F, "f", true);
        key(QEvent::KeyPress, Qt::Key_F, "f", true);
    }
    EXPECT_EQ(calls, Calls{});
    key(QEvent::KeyRelease, Qt::Key_F, "f");
    EXPECT_EQ(calls, Calls{"cinema_toggle"});
    ASSERT_TRUE(m.cinema_mode());
    w.grab();
    EXPECT_EQ(player_rect(), QRectF(0, 0, 1320, 780));
    EXPECT_FALSE(w.find("header")->isVisible());

    calls.clear();
    key(QEvent::KeyPress, Qt::Key_Escape, "\x1b");
    EXPECT_EQ(calls, Calls{}) << "Escape in cinema mode waits for its release";
    EXPECT_TRUE(m.cinema_mode());
    key(QEvent::KeyRelease, Qt::Key_Escape, "\x1b");
    EXPECT_EQ(calls, Calls{"cinema_leave"});
    EXPECT_FALSE(m.cinema_mode());

    calls.clear();
    tap(Qt::Key_Escape, "\x1b");
    EXPECT_EQ(calls, (Calls{"input_trace player.key", "hide_player"}));
    w.grab();
    EXPECT_EQ(player_rect(), QRectF(904, 479, 400, 225));
    EXPECT_TRUE(w.find("header")->isVisible());
    EXPECT_FALSE(controls_shown());

    // Capital F toggles as well.
    m.set_player_visible(true);
    player->forceActiveFocus();
    calls.clear();
    tap(Qt::Key_F, "F");
    EXPECT_EQ(calls, Calls{"cinema_toggle"});
}

}  // namespace
}  // namespace brisquelle::testing
