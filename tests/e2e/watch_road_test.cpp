// The watch page's whole road in the built program, driven by real X input (XTest) under a private X server with
// a window manager, on the OpenGL and the software paths: search, the first result played from a clip that the
// loopback site server serves over HTTPS, the sound reaching the output, the history row, then the player's
// keys, clicks, cinema mode, the mini-player, the controls' auto-hide, a sound server that dies and comes back,
// and the replay at the end of the clip. Each road's clip outlasts its steps however slow the machine is (ten
// minutes, beyond the test's time limit), but for the road to the end, whose 20 s clip ends on purpose.
// The sound goes to a private sound server whose output is recorded, so the test hears what libmpv plays: the
// tone or silence shows playing or paused, its level shows libmpv's volume.
// The program runs as on its users' desktops: under LANG=fr_FR.UTF-8 (one run under en_US.UTF-8), and the end of
// the clip once with no sound output at all. At rest (paused, and after the clip) its wakeups are counted beside
// those of the player CLI (Debian's mpv, installed as a baseline only) paused on the same clip.

#include <QImage>
#include <QRect>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <map>
#include <ctime>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "fixtures/fixtures.h"
#include "fixtures/gui/gui_session.h"
#include "fixtures/gui/x_input.h"

namespace {

namespace t = brisquelle::testing;
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using t::wait_until;

constexpr const char* kFirstId = "x1Fh-zm9tbR";  // the first entry of search_24.json
// The clips: a 10 s piece played 60 times over, and the road to the end's.
constexpr double kLongClipPieceSeconds = 10;
constexpr int kLongClipRepeats = 60;
constexpr double kEndClipSeconds = 20;

// Window coordinates of the 1320 × 780 layout.
const QRect kWatchBox(24, 80, 852, 479);    // the surface on the watch page (852 × 479.25)
const QRect kMiniPlayer(904, 479, 400, 225);
// A point of the mini-player's picture away from its three buttons (expand, close, and play at the centre).
const QPoint kMiniPlayerPicture(904 + 100, 479 + 150);
const QRect kHeaderBand(0, 0, 1320, 52);    // the header above the loading line
const QPoint kSearchField(600, 28);
const QPoint kFirstResult(400, 150);        // inside the first row's thumbnail, navigation open or closed
const QRect kFirstTitle(700, 60, 580, 50);  // where the first row's title is drawn

std::string youtube_data(const std::string& name) {
    return t::read_file(t::source_dir() / "tests/tools/youtube/data" / name);
}

// Distinct colours of an area, quantised to 32 levels per channel, sampled every 4 pixels.
std::size_t distinct_colours(const QImage& shot, const QRect& area) {
    std::set<QRgb> colours;
    for (int y = area.top(); y <= area.bottom(); y += 4) {
        for (int x = area.left(); x <= area.right(); x += 4) colours.insert(shot.pixel(x, y) & 0xE0E0E0);
    }
    return colours.size();
}

// The share of sampled pixels of an area that differ between two pictures by more than a small tolerance.
double changed_share(const QImage& a, const QImage& b, const QRect& area) {
    int changed = 0, total = 0;
    for (int y = area.top(); y <= area.bottom(); y += 2) {
        for (int x = area.left(); x <= area.right(); x += 2) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            const int difference =
                std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
            changed += difference > 24;
            ++total;
        }
    }
    return total == 0 ? 0 : static_cast<double>(changed) / total;
}

bool bright(QRgb pixel) { return qRed(pixel) > 200 && qGreen(pixel) > 200 && qBlue(pixel) > 200; }

// The clip's tone at full volume: a sine of amplitude 1/8 (ffmpeg's default), as a root mean square.
constexpr double kToneLevel = 32768.0 / 8 / 1.41421356;

// The played sound: the clip's tone, or silence.
bool sounding(const t::SoundServer& sound) { return sound.level() > 200; }
bool silent(const t::SoundServer& sound) { return sound.level() < 30; }
// Sound over the whole measured span: a span that holds the start of the sound reads lower than its last part.
bool steady_sound(const t::SoundServer& sound) {
    const double span = sound.level();
    return span > 200 && std::abs(sound.level(std::chrono::milliseconds(100)) - span) < 0.03 * span;
}

// The clip, its server and the stub's answers; they live in the test process.
struct Site {
    explicit Site(bool long_clip)
        : clip_seconds(long_clip ? kLongClipPieceSeconds * kLongClipRepeats : kEndClipSeconds),
          clip(t::make_clip(media.path(), {.width = 320,
                                           .height = 240,
                                           .fps = 30,
                                           .seconds = long_clip ? kLongClipPieceSeconds : kEndClipSeconds,
                                           .repeats = long_clip ? kLongClipRepeats : 1})) {}

    t::TempDir media;
    double clip_seconds;
    fs::path clip;
    std::string clip_path =
        fmt::format("/clip.mp4?expire={}", static_cast<std::int64_t>(std::time(nullptr)) + 3600);
    t::SiteServer server{{.path = clip_path, .content_type = "video/mp4", .body = t::read_file(clip)}};

    // The recorded combined-stream answer, pointed at the clip.
    std::string extraction_answer() const {
        auto root = nlohmann::json::parse(youtube_data("extraction_combined.json"));
        root["url"] = fmt::format("https://127.0.0.1:{}{}", server.port(), clip_path);
        root["id"] = kFirstId;
        root["width"] = 320;
        root["height"] = 240;
        root["duration"] = clip_seconds;
        return root.dump();
    }
    // The watch page's suggestions are the same 24 entries. Without up-next, nothing follows the clip at its end:
    // no suggestions, and the search finds the clip alone (the results after the one played come next).
    t::ProgramFolderSetup setup(bool up_next) const {
        auto results = nlohmann::json::parse(youtube_data("search_24.json"));
        auto suggestions = results;
        if (!up_next) {
            suggestions["entries"] = nlohmann::json::array();
            suggestions["playlist_count"] = 0;
            results["entries"] = nlohmann::json::array({results["entries"][0]});
            results["playlist_count"] = 1;
        }
        t::ProgramFolderSetup s;
        s.site = &server;
        s.stub_engine = true;
        s.stub_rules = {
            {.when = "ytsearch24:jazz", .stdout_bytes = results.dump()},
            {.when = "ytsearch16:", .stdout_bytes = suggestions.dump()},
            {.when = kFirstId, .stdout_bytes = extraction_answer()},
        };
        return s;
    }
};

// Where the road runs: the video path, the user's locale, and whether a sound output is there (else none at all,
// as on a machine without a sound card).
struct Road {
    bool opengl = true;
    const char* locale = "fr_FR.UTF-8";
    bool sound = true;
};
void PrintTo(const Road& road, std::ostream* out) {
    *out << (road.opengl ? "OpenGL" : "software") << ", " << road.locale << (road.sound ? "" : ", no sound");
}

class WatchRoad : public ::testing::TestWithParam<Road> {
protected:
    void SetUp() override {
        x_.emplace();
        x_->start_window_manager();
        input_.emplace(x_->display());
        ASSERT_TRUE(input_->ok()) << input_->error();
        site_.emplace(long_clip_);
        folder_.emplace(t::built_program(), site_->setup(up_next_));
        fs::create_directories(data_ / "home");
        fs::create_directories(data_ / "runtime");
        fs::permissions(data_ / "runtime", fs::perms::owner_all, fs::perm_options::replace);
        std::vector<std::string> env = {
            "DISPLAY=" + x_->display(), "HOME=" + (data_ / "home").string(),
            "APPDATA=" + (data_ / "roaming").string(), "LOCALAPPDATA=" + (data_ / "local").string(),
            "XDG_RUNTIME_DIR=" + (data_ / "runtime").string(),
            traced_ ? "BRISQUELLE_PLAYER_TRACE=1" : "BRISQUELLE_PLAYER_TRACE",
            "QT_QPA_PLATFORM", "QT_QUICK_BACKEND", "WAYLAND_DISPLAY", "BRISQUELLE_VIDEO_OUTPUT"};
        for (std::string& entry : t::locale_environment(GetParam().locale)) env.push_back(std::move(entry));
        if (GetParam().sound) {
            sound_.emplace(data_ / "sound");
            env.push_back(sound_->client_environment());
        } else {
            for (std::string& entry : t::no_sound_environment(data_.path())) env.push_back(std::move(entry));
        }

        std::vector<std::string> argv = {folder_->executable().string()};
        if (!GetParam().opengl) argv.push_back("--software");
        program_.emplace(argv, env, log_file());
        ASSERT_TRUE(wait_until([&] {
            const auto windows = input_->windows_of_process(program_->pid());
            if (windows.empty()) return false;
            const auto rect = input_->screen_rect(windows.front());
            if (!rect || rect->width != 1320 || rect->height != 780) return false;
            window_ = windows.front();
            return true;
        }, 30s)) << "the program showed no 1320 × 780 window";
        // The first frames are drawn once the window is shown.
        ASSERT_TRUE(wait_until([&] { return distinct_colours(shot(), kHeaderBand) > 2; }, 15s));
    }

    void TearDown() override {
        const bool ended_early = program_ && !program_->running();
        // On failure the window as it was is kept beside the test logs.
        std::string kept;
        if (HasFailure() && x_ && window_ != 0) {
            const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
            std::string name = fmt::format("{}.{}", info->test_suite_name(), info->name());
            std::replace(name.begin(), name.end(), '/', '_');
            const fs::path file = t::binary_dir() / "Testing" / (name + ".png");
            const QImage last = shot();
            if (!last.isNull() && last.save(QString::fromStdString(file.string()))) kept = file.string();
        }
        program_.reset();
        if (HasFailure() || ended_early) {
            ADD_FAILURE() << (ended_early ? "the program ended during the test; " : "")
                          << (kept.empty() ? "" : "the window at the end: " + kept + "; ") << "its last output:\n"
                          << log_tail();
        }
    }

    // The program's last output lines, less the per-tick and per-frame ones.
    std::string log_tail() const {
        std::istringstream lines(t::read_file(log_file()));
        std::deque<std::string> kept;
        for (std::string line; std::getline(lines, line);) {
            if (line.find("] ui.tick.") != std::string::npos || line.find("] ui.thumbnails.") != std::string::npos ||
                line.find("] ui.render ") != std::string::npos || line.find("] render.") != std::string::npos ||
                line.find("] ui.frame.") != std::string::npos || line.find("] service.frame.") != std::string::npos) {
                continue;
            }
            kept.push_back(line);
            if (kept.size() > 60) kept.pop_front();
        }
        std::string text;
        for (const std::string& line : kept) text += line + "\n";
        return text;
    }

    fs::path log_file() const { return data_ / "program.log"; }
    fs::path library() const { return data_ / "roaming" / "Brisquelle" / "library.sqlite"; }

    // The window's pixels now (window coordinates), null when the capture failed.
    QImage shot() { return t::screenshot(*x_, window_, shots_); }

    // A window point on the screen.
    QPoint on_screen(QPoint point) {
        const auto rect = input_->screen_rect(window_);
        return rect ? QPoint(rect->x + point.x(), rect->y + point.y()) : point;
    }
    void move_to(QPoint point) {
        const QPoint at = on_screen(point);
        input_->move_pointer(at.x(), at.y());
    }
    void click_at(QPoint point) {
        move_to(point);
        input_->click();
    }
    void type(const std::string& text) {
        for (const char c : text) ASSERT_TRUE(input_->key(std::string(1, c))) << c;
    }
    void key(const std::string& keysym) { ASSERT_TRUE(input_->key(keysym)) << keysym; }

    bool fullscreen() { return input_->has_atom(window_, "_NET_WM_STATE", "_NET_WM_STATE_FULLSCREEN"); }

    // Frames that change inside `area` (inset by 8 px against the rounded corners), within `bound`.
    bool picture_moves(const QRect& area, std::chrono::milliseconds bound = 20s) {
        const QRect inner = area.adjusted(8, 8, -8, -8);
        QImage before = shot();
        return wait_until([&] {
            std::this_thread::sleep_for(300ms);
            const QImage after = shot();
            // A window smaller than the area (cinema mode not entered) shows no picture there.
            const bool moving = before.rect().contains(inner) && after.rect().contains(inner) &&
                                distinct_colours(after, inner) >= 8 && changed_share(before, after, inner) > 0.01;
            before = after;
            return moving;
        }, bound);
    }

    // The window's pixels once `area` shows the same in two shots in a row (null after t::kPromptly): what a
    // change of mode redraws has been drawn.
    QImage settled(const QRect& area) {
        QImage last = shot(), now;
        const bool steady = wait_until([&] {
            std::this_thread::sleep_for(100ms);
            now = shot();
            const bool same = !last.isNull() && !now.isNull() && distinct_colours(now, area) > 2 &&
                              changed_share(last, now, area) == 0;
            last = now;
            return same;
        }, t::kPromptly);
        return steady ? now : QImage();
    }

    std::string progress_position() {
        return t::query_text(library(),
                             std::string("SELECT position FROM playback_progress WHERE video_id='") + kFirstId + "'");
    }
    // Space, while playing, pauses: the position saved once that pause's save lands (a change of the stored
    // value), or nullopt. The stored value is read just before the key, so that a periodic save during the play
    // before is not taken for it; the bound stays under the 10 s of the periodic save.
    std::optional<double> pause_and_saved_position(std::chrono::milliseconds bound = 8s) {
        const std::string previous = progress_position();
        key("space");
        std::string now;
        if (!wait_until([&] { return !(now = progress_position()).empty() && now != previous; }, bound)) {
            return std::nullopt;
        }
        return std::stod(now);
    }

    // Lines of the program's output that hold `key`.
    int log_lines_with(const std::string& key) const {
        std::istringstream lines(t::read_file(log_file()));
        int count = 0;
        for (std::string line; std::getline(lines, line);) count += line.find(key) != std::string::npos;
        return count;
    }

    // Search "jazz" through the search box, click the first result, and wait until it plays with sound (or, with
    // no sound output, with a moving picture) and the history row is written.
    void play_first_result() {
        click_at(kSearchField);
        // The window manager hands the focus over on the click; keys sent before that go elsewhere.
        ASSERT_TRUE(wait_until([&] { return input_->has_focus(window_); }, t::kPromptly))
            << "the window did not take the focus";
        // Qt activates the window a moment after the X focus arrives; a key before that is lost.
        std::this_thread::sleep_for(300ms);
        type("jazz");
        key("Return");
        ASSERT_TRUE(wait_until([&] {
            for (const auto& run : folder_->stub()->recorded_runs()) {
                for (const auto& word : run) {
                    if (word.find("ytsearch24:jazz") != std::string::npos) return true;
                }
            }
            return false;
        }, 20s)) << "typing in the search box and Enter ran no search";
        ASSERT_TRUE(wait_until([&] {
            const QImage picture = shot();
            if (picture.isNull()) return false;
            for (int y = kFirstTitle.top(); y <= kFirstTitle.bottom(); ++y) {
                for (int x = kFirstTitle.left(); x <= kFirstTitle.right(); ++x) {
                    if (bright(picture.pixel(x, y))) return true;
                }
            }
            return false;
        }, 20s)) << "the results list shows no first title";

        click_at(kFirstResult);
        ASSERT_TRUE(wait_until([&] {
            return t::query_text(library(),
                                 std::string("SELECT COUNT(*) FROM history WHERE id='") + kFirstId + "'") == "1";
        }, 60s)) << "no history row after clicking the first result";
        if (sound_) {
            ASSERT_TRUE(wait_until([&] { return sounding(*sound_); }, 30s)) << "no sound reached the output";
        } else {
            ASSERT_TRUE(picture_moves(kWatchBox, 30s)) << "no moving picture in the watch box";
        }
    }

    t::TempDir data_;
    t::TempDir shots_;
    std::optional<t::Xvfb> x_;
    std::optional<t::XInput> input_;
    std::optional<Site> site_;
    std::optional<t::TestProgramFolder> folder_;
    std::optional<t::SoundServer> sound_;
    std::optional<t::BackgroundProgram> program_;
    unsigned long window_ = 0;
    bool up_next_ = true;
    bool traced_ = true;  // the player's trace in the program's output
    bool long_clip_ = true;
};

// Without suggestions, so that the end of the clip plays nothing next, and with the 20 s clip, played to its end.
class WatchRoadToTheEnd : public WatchRoad {
protected:
    WatchRoadToTheEnd() {
        up_next_ = false;
        long_clip_ = false;
    }
};

TEST_P(WatchRoad, SearchPlaysTheFirstResultWithPictureSoundAndHistory) {
    ASSERT_NO_FATAL_FAILURE(play_first_result());
    // The player opened one stream on the sound server, at the window's volume of 70 (libmpv's gain is cubic).
    EXPECT_EQ(sound_->streams(), 1);
    ASSERT_TRUE(wait_until([&] { return steady_sound(*sound_); }, t::kPromptly)) << "the sound does not hold steady";
    EXPECT_NEAR(sound_->level() / kToneLevel, std::pow(0.70, 3), 0.03);
    EXPECT_TRUE(picture_moves(kWatchBox)) << "no moving picture in the watch box";
}

TEST_P(WatchRoad, KeysPauseSeekAndChangeVolumeAndSpeed) {
    ASSERT_NO_FATAL_FAILURE(play_first_result());
    // A click on the picture gives the player's keys the focus (and pauses); Space plays again.
    click_at(kWatchBox.center());
    EXPECT_TRUE(wait_until([&] { return silent(*sound_); }, t::kPromptly)) << "a click did not pause";
    key("space");
    EXPECT_TRUE(wait_until([&] { return sounding(*sound_); }, t::kPromptly)) << "Space did not resume";
    // The pause is saved when the player's status reports it after playing: a pause within the same status
    // period as the resume is not a new one.
    std::this_thread::sleep_for(1s);

    // Space pauses, and the position is saved.
    const auto paused_at = pause_and_saved_position();
    EXPECT_TRUE(wait_until([&] { return silent(*sound_); }, t::kPromptly)) << "Space did not pause";
    ASSERT_TRUE(paused_at) << "the pause saved no position";
    EXPECT_GT(*paused_at, 0.0);

    // ">" makes it play faster: between two saved pauses 3 s apart more of the clip passes after ">" than before
    // it. Each span starts when the sound returns, and both carry the same delays of a resume and of a save.
    double last_saved = *paused_at;
    const auto span = [&]() -> std::optional<double> {
        key("space");
        if (!wait_until([&] { return sounding(*sound_); }, t::kPromptly)) return std::nullopt;
        std::this_thread::sleep_for(3s);
        const auto now = pause_and_saved_position();
        if (!now) return std::nullopt;
        return *now - std::exchange(last_saved, *now);
    };
    const auto normal = span();
    ASSERT_TRUE(normal) << "the span at normal speed saved no position";
    key("greater");
    const auto faster = span();
    ASSERT_TRUE(faster) << "the span after \">\" saved no position";
    EXPECT_GT(*faster / *normal, 1.12) << *normal << " s of the clip, then " << *faster << " s after \">\"";

    // "5" seeks to the middle of the clip, far beyond what the player has read ahead: the seek lands once the
    // server has sent that part. A pause before then saves the position from before the seek, so the clip plays
    // on and is paused again until the saved position reaches the middle.
    key("space");
    EXPECT_TRUE(wait_until([&] { return sounding(*sound_); }, t::kPromptly)) << "Space did not resume";
    key("5");
    std::optional<double> after_seek;
    EXPECT_TRUE(wait_until([&] {
        std::this_thread::sleep_for(1s);  // apart from the resume's status period, as above
        after_seek = pause_and_saved_position();
        if (!after_seek || *after_seek >= site_->clip_seconds / 2 - 1.5) return true;
        key("space");
        return false;
    }, t::kPromptly));
    ASSERT_TRUE(after_seek) << "the pause after the seek saved no position";
    EXPECT_NEAR(*after_seek, site_->clip_seconds / 2, 1.5);

    // Up and Down move libmpv's volume by 5 from the window's 70: the tone's level follows its cubic gain.
    key("space");
    ASSERT_TRUE(wait_until([&] { return sounding(*sound_); }, t::kPromptly));
    const auto level_near = [&](double gain) {
        return wait_until([&] { return std::abs(sound_->level() / kToneLevel - gain) <= 0.03; }, t::kPromptly);
    };
    for (int step = 0; step < 2; ++step) key("Down");
    EXPECT_TRUE(level_near(std::pow(0.60, 3))) << "after Down twice: " << sound_->level() / kToneLevel;
    for (int step = 0; step < 4; ++step) key("Up");
    EXPECT_TRUE(level_near(std::pow(0.80, 3))) << "after Up four times: " << sound_->level() / kToneLevel;

}

// A sound server that dies mid-video and comes back is taken again for the video that plays, without a seek or
// a new video.
TEST_P(WatchRoad, SoundThatComesBackIsTakenForTheVideoThatPlays) {
    ASSERT_NO_FATAL_FAILURE(play_first_result());
    sound_->stop();
    std::this_thread::sleep_for(1s);
    sound_->start();
    EXPECT_TRUE(wait_until([&] { return sound_->streams() == 1; }, 15s))
        << "the player did not come back to the sound server";
    EXPECT_TRUE(wait_until([&] { return sounding(*sound_); }, t::kPromptly)) << "no sound after the server's return";
}

TEST_P(WatchRoad, PointerPausesEntersCinemaHidesControlsAndShowsTheMiniPlayer) {
    ASSERT_NO_FATAL_FAILURE(play_first_result());
    const QPoint centre = kWatchBox.center();

    // One click pauses, once its click interval has passed (a double click may still follow: the window tests
    // read that interval on their animation clock); the next one plays again, and so do Space and Space.
    click_at(centre);
    EXPECT_TRUE(wait_until([&] { return silent(*sound_); }, t::kPromptly)) << "a click did not pause";
    click_at(centre);
    EXPECT_TRUE(wait_until([&] { return sounding(*sound_); }, t::kPromptly)) << "a second click did not resume";
    key("space");
    EXPECT_TRUE(wait_until([&] { return silent(*sound_); }, t::kPromptly)) << "Space did not pause";
    key("space");
    EXPECT_TRUE(wait_until([&] { return sounding(*sound_); }, t::kPromptly)) << "Space did not resume";
    std::this_thread::sleep_for(600ms);  // apart from the next double click

    // A double click enters cinema mode (the window full screen) without pausing.
    move_to(centre);
    input_->double_click();
    EXPECT_TRUE(wait_until([&] { return fullscreen(); }, t::kPromptly)) << "a double click did not enter cinema mode";
    EXPECT_TRUE(sounding(*sound_)) << "the double click paused";
    const auto screen = input_->screen_size();
    EXPECT_TRUE(wait_until([&] {
        const auto rect = input_->screen_rect(window_);
        return rect && rect->width == screen.width && rect->height == screen.height;
    }, t::kPromptly)) << "the window does not cover the screen in cinema mode";
    EXPECT_TRUE(picture_moves(QRect(0, 0, screen.width, screen.height), t::kPromptly))
        << "no moving picture in cinema mode";

    // In cinema the controls and the pointer hide after the auto-hide interval from the last move (read exactly
    // by the window tests, on their animation clock), stay hidden, and a move shows them again.
    input_->move_pointer(960, 540);
    input_->move_pointer(980, 560);
    EXPECT_TRUE(wait_until([&] { return input_->cursor_visible() == std::optional<bool>(true); }, t::kPromptly))
        << "a move in cinema mode did not show the pointer";
    EXPECT_TRUE(wait_until([&] { return input_->cursor_visible() == std::optional<bool>(false); }, t::kPromptly))
        << "the pointer still shows after the move";
    std::this_thread::sleep_for(1s);
    EXPECT_EQ(input_->cursor_visible(), std::optional<bool>(false)) << "the pointer came back without a move";
    input_->move_pointer(900, 500);
    EXPECT_TRUE(wait_until([&] { return input_->cursor_visible() == std::optional<bool>(true); }, t::kPromptly));

    // Escape leaves cinema mode.
    key("Escape");
    EXPECT_TRUE(wait_until([&] { return !fullscreen(); }, t::kPromptly)) << "Escape did not leave cinema mode";
    ASSERT_TRUE(wait_until([&] {
        const auto rect = input_->screen_rect(window_);
        return rect && rect->width == 1320 && rect->height == 780;
    }, t::kPromptly));

    // Escape outside cinema gives the mini-player; the header stays as it was once drawn again after cinema.
    const QImage watching = settled(kHeaderBand);
    key("Escape");
    EXPECT_TRUE(picture_moves(kMiniPlayer, t::kPromptly)) << "no moving picture in the mini-player";
    const QImage mini = settled(kHeaderBand);
    ASSERT_FALSE(mini.isNull() || watching.isNull());
    EXPECT_LT(changed_share(watching, mini, kHeaderBand), 0.005) << "the header changed under the mini-player";

    // A click on the mini-player's picture brings the video back to the watch box, still playing; its centre
    // holds the play button, which pauses instead.
    ASSERT_TRUE(sounding(*sound_)) << "the clip no longer plays under the mini-player";
    click_at(kMiniPlayerPicture);
    EXPECT_TRUE(picture_moves(kWatchBox, t::kPromptly)) << "the click on the mini-player did not restore the watch box";
    EXPECT_TRUE(sounding(*sound_)) << "the click on the mini-player paused";
}

TEST_P(WatchRoadToTheEnd, TheEndShowsTheReplayDiscAndAClickReplays) {
    ASSERT_NO_FATAL_FAILURE(play_first_result());
    key("9");  // 90 %: the end is two seconds away
    if (sound_) {
        ASSERT_TRUE(wait_until([&] { return silent(*sound_); }, t::kPromptly)) << "the clip did not end";
    }

    // A dark disc 64 across at the surface's centre, with the white replay arrow inside.
    const QPoint centre = kWatchBox.center();
    QImage ended;
    EXPECT_TRUE(wait_until([&] {
        ended = shot();
        if (ended.isNull()) return false;
        bool ring_dark = true;
        for (int i = 0; i < 8; ++i) {
            const double angle = i * M_PI / 4;
            const QRgb p = ended.pixel(centre.x() + static_cast<int>(28 * std::cos(angle)),
                                       centre.y() + static_cast<int>(28 * std::sin(angle)));
            ring_dark = ring_dark && std::max({qRed(p), qGreen(p), qBlue(p)}) < 100;
        }
        bool arrow = false;
        for (int y = centre.y() - 12; y <= centre.y() + 12 && !arrow; ++y) {
            for (int x = centre.x() - 12; x <= centre.x() + 12 && !arrow; ++x) arrow = bright(ended.pixel(x, y));
        }
        return ring_dark && arrow;
    }, t::kPromptly)) << "no replay disc at the centre of the watch box";

    // Without a sound output the clip still ended as an end of file: played through, no error, one notice.
    EXPECT_EQ(t::query_text(library(),
                            std::string("SELECT completed FROM playback_progress WHERE video_id='") + kFirstId + "'"),
              "1");
    EXPECT_EQ(log_lines_with("] ui.playback-failure"), 0);
    EXPECT_EQ(log_lines_with("] ui.notice.no-sound-output"), sound_ ? 0 : 1);

    // A click on it plays the clip again from the start.
    click_at(centre);
    if (sound_) {
        EXPECT_TRUE(wait_until([&] { return sounding(*sound_); }, 30s))
            << "the click on the replay disc did not replay";
    }
    EXPECT_TRUE(picture_moves(kWatchBox, t::kPromptly));
}

// The voluntary context switches of each thread of process `pid` (/proc/PID/task/*/status), by thread id: how
// often each went to sleep, that is how often something woke it.
std::map<std::string, std::pair<std::string, long>> thread_wakeups(int pid) {
    std::map<std::string, std::pair<std::string, long>> threads;
    std::error_code ec;
    for (const auto& task : fs::directory_iterator(fs::path("/proc") / std::to_string(pid) / "task", ec)) {
        std::istringstream status(t::read_file(task.path() / "status"));
        auto& [name, count] = threads[task.path().filename().string()];
        for (std::string line; std::getline(status, line);) {
            if (line.rfind("Name:\t", 0) == 0) name = line.substr(6);
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0) count = std::stol(line.substr(24));
        }
    }
    return threads;
}

struct Wakeups {
    long total = 0;
    std::string busiest;  // the threads that woke most, with their counts
};

// The wakeups of the whole process over 10 s (a thread that ended meanwhile is not counted).
Wakeups wakeups_in_ten_seconds(int pid) {
    const auto before = thread_wakeups(pid);
    std::this_thread::sleep_for(10s);
    std::vector<std::pair<long, std::string>> woken;
    Wakeups result;
    for (const auto& [id, thread] : thread_wakeups(pid)) {
        const auto earlier = before.find(id);
        const long count = thread.second - (earlier == before.end() ? 0 : earlier->second.second);
        result.total += count;
        if (count > 0) woken.emplace_back(count, thread.first);
    }
    std::sort(woken.rbegin(), woken.rend());
    for (std::size_t i = 0; i < woken.size() && i < 5; ++i) {
        result.busiest += fmt::format("{}{} {}", i == 0 ? "" : ", ", woken[i].second, woken[i].first);
    }
    return result;
}

// The player CLI paused on `clip` in a window of `display`, as the baseline of a program at rest: its wakeups
// in 10 s, once it has shown its window and settled.
long player_cli_paused(const std::string& display, const fs::path& clip, const std::vector<std::string>& output,
                       const fs::path& log) {
    std::vector<std::string> argv = {"mpv", "--no-config"};
    argv.insert(argv.end(), output.begin(), output.end());
    argv.insert(argv.end(), {"--ao=null", "--pause", clip.string()});
    t::BackgroundProgram cli(argv, {"DISPLAY=" + display}, log);
    std::this_thread::sleep_for(3s);
    const long woken = wakeups_in_ten_seconds(cli.pid()).total;
    EXPECT_TRUE(cli.running()) << "the player CLI ended: " << t::read_file(log);
    return woken;
}

// Without the player's trace, which writes a line at every tick: the program as its users run it.
class RestingRoad : public WatchRoadToTheEnd {
protected:
    RestingRoad() { traced_ = false; }
};

// At rest the program wakes the processor hardly more than the player CLI paused on the same clip in a window of
// the same display, counted in the same run: paused on the watch page, and back on "Accueil" once the video has
// ended, each at most five times the CLI's wakeups in 10 s.
TEST_P(RestingRoad, PausedAndAfterTheVideoItWakesAtMostFiveTimesAsOftenAsThePlayerCli) {
    const long cli = player_cli_paused(x_->display(), site_->clip, {"--vo=x11"}, data_ / "cli.log");
    // Its OpenGL output on llvmpipe, which it takes only when told that a software renderer will do.
    const long cli_gpu =
        player_cli_paused(x_->display(), site_->clip, {"--vo=gpu", "--gpu-sw"}, data_ / "cli-gpu.log");
    ASSERT_GT(cli, 0);

    ASSERT_NO_FATAL_FAILURE(play_first_result());
    key("space");
    ASSERT_TRUE(wait_until([&] { return silent(*sound_); }, t::kPromptly)) << "Space did not pause";
    std::this_thread::sleep_for(3s);
    const Wakeups paused = wakeups_in_ten_seconds(program_->pid());

    // Played to its end, then "Accueil" through the header's brand.
    key("space");
    ASSERT_TRUE(wait_until([&] { return sounding(*sound_); }, t::kPromptly)) << "Space did not resume";
    key("9");
    ASSERT_TRUE(wait_until([&] { return silent(*sound_); }, t::kPromptly)) << "the clip did not end";
    std::this_thread::sleep_for(1s);
    click_at(QPoint(80, 28));
    std::this_thread::sleep_for(3s);
    const Wakeups home = wakeups_in_ten_seconds(program_->pid());

    const std::string figures = fmt::format(
        "wakeups in 10 s: player CLI paused {} (--vo=gpu {}); program paused on the watch page {} ({:.1f} ×: {}), "
        "on \"Accueil\" after the video {} ({:.1f} ×: {})",
        cli, cli_gpu, paused.total, double(paused.total) / double(cli), paused.busiest, home.total,
        double(home.total) / double(cli), home.busiest);
    std::printf("%s\n", figures.c_str());
    RecordProperty("wakeups", figures);
    EXPECT_LE(paused.total, 5 * cli) << figures;
    EXPECT_LE(home.total, 5 * cli) << figures;
}

std::string road_name(const ::testing::TestParamInfo<Road>& info) {
    const Road& road = info.param;
    return std::string(road.opengl ? "OpenGl" : "Software") +
           (std::string(road.locale) == "fr_FR.UTF-8" ? "" : "English") + (road.sound ? "" : "NoSound");
}
INSTANTIATE_TEST_SUITE_P(Paths, WatchRoad, ::testing::Values(Road{.opengl = true}, Road{.opengl = false}), road_name);
INSTANTIATE_TEST_SUITE_P(Paths, WatchRoadToTheEnd,
                         ::testing::Values(Road{.opengl = true}, Road{.opengl = false},
                                           Road{.opengl = true, .locale = "en_US.UTF-8"},
                                           Road{.opengl = true, .sound = false}, Road{.opengl = false, .sound = false}),
                         road_name);
INSTANTIATE_TEST_SUITE_P(Paths, RestingRoad, ::testing::Values(Road{.opengl = true}, Road{.opengl = false}),
                         road_name);

}  // namespace
