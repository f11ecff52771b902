// The player's overlays and shades in the real window, checked on screenshots at their computed rectangles
// over a red picture: the replay disc and its button, the buffering ring, the mini-player's progress line, the
// title band and bottom shade of cinema mode, and the picture fitted whole with black bars.

#include "fixtures/gui/animation_clock.h"
#include "player_support.h"

namespace brisquelle::testing {
namespace {

using Calls = std::vector<std::string>;
using std::chrono::milliseconds;

// A place of the window away from the watch box and from the mini-player.
const QPoint kAway(1100, 200);

// The screenshot's pixel at `at` has `colour` within `tolerance`; a failure names the pixel's colour.
::testing::AssertionResult pixel_is(const QImage& shot, QPointF at, QColor colour, int tolerance = 6) {
    const QRgb pixel = shot.pixel(at.toPoint());
    if (near(pixel, colour, tolerance)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << QColor(pixel).name().toStdString() << " at " << at.x() << "," << at.y()
                                         << " instead of " << colour.name().toStdString();
}

QImage picture(int width, int height, QColor colour) {
    QImage image(width, height, QImage::Format_RGB888);
    image.fill(colour);
    return image;
}

class PlayerOverlays : public PlayerInWindow {
protected:
    void SetUp() override {
        PlayerInWindow::SetUp();
        move(kAway);
        w.mw().set_video_frame(picture(320, 180, QColor(255, 0, 0)));
    }
    QQuickItem* part(const char* name) { return w.find(name); }
    QRectF rect_of(const char* name) {
        QQuickItem* item = w.find(name);
        return item != nullptr ? WindowUnderTest::scene_rect(*item) : QRectF();
    }
};

// The end of the clip shows the replay disc in the middle; its button replays at once, a click on the disc's
// ring reaches the video; a loading stream replaces it by the ring, and an empty title never shows it.
TEST_F(PlayerOverlays, ReplayDiscAndSpinner) {
    MainWindow& m = w.mw();
    m.set_playback_started(false);
    m.set_playing(false);
    const QRectF box = player_rect();
    const QRectF disc(box.x() + (box.width() - 64) / 2, box.y() + (box.height() - 64) / 2, 64, 64);
    ASSERT_TRUE(w.exists("replay_overlay"));
    EXPECT_EQ(rect_of("replay_overlay"), disc);
    EXPECT_EQ(rect_of("replay_button"), QRectF(disc.x() + 12, disc.y() + 12, 40, 40));
    EXPECT_EQ(part("replay_button")->property("accessible_label").toString(), "Relire la vidéo");
    const QImage shot = w.grab();
    // The disc darkens the picture to 0x4F of its red; the picture around it is untouched.
    EXPECT_TRUE(pixel_is(shot, QPointF(disc.x() + 6, disc.center().y()), QColor(0x4F, 0, 0), 10));
    EXPECT_TRUE(pixel_is(shot, QPointF(disc.x() - 6, disc.center().y()), QColor(255, 0, 0)));

    calls.clear();
    click(disc.center().toPoint());
    EXPECT_EQ(calls, Calls{"pause_toggle"}) << "the button replays at once";
    process_for(milliseconds(500));
    calls.clear();
    click(QPointF(disc.x() + 5, disc.center().y()).toPoint());
    EXPECT_EQ(calls, Calls{"input_trace player.pointer"}) << "the ring takes no input";
    process_for(milliseconds(kClickMs * 3));

    m.set_stream_loading(true);
    w.grab();
    EXPECT_FALSE(w.exists("replay_overlay"));
    EXPECT_EQ(rect_of("player_spinner"), QRectF(box.x() + (box.width() - 48) / 2, box.y() + (box.height() - 48) / 2,
                                                48, 48));
    m.set_player_visible(false);
    w.grab();
    EXPECT_EQ(rect_of("player_spinner"), QRectF(904 + 184, 479 + 96.5, 32, 32));
    m.set_stream_loading(false);
    EXPECT_TRUE(w.exists("replay_overlay"));
    EXPECT_EQ(rect_of("replay_overlay"), QRectF(904 + 168, 479 + 80.5, 64, 64));
    m.set_current_video_title({});
    EXPECT_FALSE(w.exists("replay_overlay"));
}

// The mini-player's line along its bottom edge: the played share of the clip, clamped, empty without a duration.
TEST_F(PlayerOverlays, MiniPlayerProgressLine) {
    MainWindow& m = w.mw();
    m.set_player_visible(false);
    w.grab();
    EXPECT_EQ(rect_of("mini_player_progress"), QRectF(904, 479 + 222, 400, 3));
    struct Case {
        float position, duration, fill;
    };
    for (const Case& c : {Case{30, 120, 100}, Case{0, 0, 0}, Case{150, 120, 400}, Case{-5, 120, 0}}) {
        m.set_playback_position(c.position);
        m.set_playback_duration(c.duration);
        EXPECT_EQ(part("mini_progress_fill")->width(), c.fill) << c.position << "/" << c.duration;
    }
    m.set_playback_position(30);
    m.set_playback_duration(120);
    const QImage shot = w.grab();
    EXPECT_TRUE(pixel_is(shot, QPointF(904 + 50, 479 + 223), QColor(0x55, 0xDE, 0xC5), 10));
    // The track over the red picture: white at alpha 0x40.
    EXPECT_TRUE(pixel_is(shot, QPointF(904 + 300, 479 + 223), QColor(255, 0x40, 0x40), 10));
    m.set_player_visible(true);
    EXPECT_FALSE(w.exists("mini_player_progress"));
}

// The hovered mini-player: the veil dims the picture, its buttons are drawn over the veil in white, and the
// veil goes when the pointer leaves.
TEST_F(PlayerOverlays, MiniPlayerVeilUnderItsButtons) {
    MainWindow& m = w.mw();
    m.set_player_visible(false);
    w.grab();
    EXPECT_TRUE(pixel_is(w.grab(), QPointF(904 + 100, 479 + 150), QColor(255, 0, 0)));
    move(QPoint(904 + 100, 479 + 150));
    ASSERT_TRUE(process_until([&] { return w.exists("mini_player_shade"); }));
    EXPECT_EQ(rect_of("mini_player_shade"), QRectF(904, 479, 400, 225));
    const QImage shot = w.grab();
    EXPECT_TRUE(pixel_is(shot, QPointF(904 + 100, 479 + 150), QColor(0x9F, 0, 0), 10));
    for (const char* name : {"mini_expand_button", "mini_close_button", "mini_play_button"}) {
        const QRect button = rect_of(name).toRect();
        bool white = false;
        for (int x = button.left(); x <= button.right() && !white; ++x) {
            for (int y = button.top(); y <= button.bottom() && !white; ++y) {
                white = near(shot.pixel(x, y), QColor(0xF3, 0xF5, 0xF7), 30);
            }
        }
        EXPECT_TRUE(white) << name;
    }
    move(kAway);
    ASSERT_TRUE(process_until([&] { return !w.exists("mini_player_shade"); }));
    EXPECT_TRUE(pixel_is(w.grab(), QPointF(904 + 100, 479 + 150), QColor(255, 0, 0)));
}

// In cinema mode with the controls shown: the title band along the top, darkest at the top edge, with the
// title cut by an ellipsis, and the bottom shade darkest at the bottom edge. Leaving cinema mode with the
// controls up keeps the bottom shade only.
TEST_F(PlayerOverlays, CinemaTitleBandAndBottomShade) {
    MainWindow& m = w.mw();
    AnimationClock clock;  // the controls stay up while the test reads them
    m.set_current_video_title(QString(200, QChar(u'W')));
    m.set_video_frame(picture(1320, 780, QColor(255, 0, 0)));  // the window's shape: no bars
    m.set_cinema_mode(true);
    EXPECT_FALSE(w.exists("player_title_shade"));
    player->setProperty("settings_open", false);
    move(QPoint(700, 400));
    ASSERT_TRUE(process_until([&] { return w.exists("player_title_shade"); }));
    EXPECT_EQ(rect_of("player_title_shade"), QRectF(0, 0, 1320, 96));
    EXPECT_EQ(rect_of("player_title_text"), QRectF(24, 18, 1272, 28));
    EXPECT_TRUE(part("player_title_text")->property("truncated").toBool());
    EXPECT_EQ(rect_of("player_bottom_shade"), QRectF(0, 780 - 96, 1320, 96));
    const QImage shot = w.grab();
    EXPECT_TRUE(pixel_is(shot, QPointF(4, 1), QColor(0x4F, 0, 0), 12));
    EXPECT_TRUE(pixel_is(shot, QPointF(4, 95), QColor(0xFF, 0, 0), 12));
    EXPECT_TRUE(pixel_is(shot, QPointF(1316, 779), QColor(0x37, 0, 0), 12));
    EXPECT_TRUE(pixel_is(shot, QPointF(1316, 780 - 95), QColor(0xFF, 0, 0), 12));
    // The title's glyphs are white.
    bool white = false;
    for (int x = 24; x < 200 && !white; ++x) {
        for (int y = 18; y < 46 && !white; ++y) white = near(shot.pixel(x, y), QColor(255, 255, 255), 30);
    }
    EXPECT_TRUE(white);

    m.set_cinema_mode(false);
    m.set_playing(false);  // paused outside cinema mode: the controls stay
    w.grab();
    EXPECT_FALSE(w.exists("player_title_shade"));
    EXPECT_TRUE(w.exists("player_bottom_shade"));
    EXPECT_TRUE(w.exists("player_controls_bar"));
}

// The picture keeps its shape inside the box: a 4:3 picture gets bars left and right, a 21:9 one above and
// below, a 16:9 one fills the box.
TEST_F(PlayerOverlays, PictureFitsWithBlackBars) {
    MainWindow& m = w.mw();
    const QRectF box = player_rect();
    struct Case {
        int width, height;
        QPointF bar, inside;  // in the box, one point on a bar and one just inside the picture
    };
    const double side = (box.width() - box.height() * 4 / 3) / 2;
    const double band = (box.height() - box.width() * 9 / 21) / 2;
    for (const Case& c : {Case{400, 300, {side - 4, 240}, {side + 4, 240}},
                          Case{630, 270, {400, band - 4}, {400, band + 4}},
                          Case{1280, 720, {2, 2}, {2, 2}}}) {
        SCOPED_TRACE(c.width);
        m.set_video_frame(picture(c.width, c.height, QColor(255, 0, 0)));
        const QImage shot = w.grab();
        const QPointF bar = box.topLeft() + c.bar;
        const QPointF inside = box.topLeft() + c.inside;
        const bool fills = c.width * 9 == c.height * 16;
        EXPECT_TRUE(pixel_is(shot, bar, fills ? QColor(255, 0, 0) : QColor(0, 0, 0)));
        EXPECT_TRUE(pixel_is(shot, inside, QColor(255, 0, 0)));
        EXPECT_TRUE(pixel_is(shot, box.center(), QColor(255, 0, 0)));
    }
}

}  // namespace
}  // namespace brisquelle::testing
