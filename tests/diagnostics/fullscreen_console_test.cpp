// "--diagnose-fullscreen" as a developer runs it: the built program under a private X server with openbox, the
// stub yt-dlp pointing at a clip that the loopback site serves, on both renderers, on a machine without any sound
// output. The measured figures are this machine's (llvmpipe) and are printed, never compared with thresholds.

#include <gtest/gtest.h>

#include <atomic>
#include <ctime>
#include <future>
#include <regex>
#include <thread>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "base/text.h"
#include "fixtures/fixtures.h"

namespace {

namespace fs = std::filesystem;
namespace t = brisquelle::testing;
using namespace std::chrono_literals;

constexpr const char* kVideoId = "x1Fh-zm9tbR";

std::string extraction_answer(int port, const std::string& clip_path) {
    return t::combined_extraction(fmt::format("https://127.0.0.1:{}{}", port, clip_path), 320, 240, kVideoId);
}

// Whether the active window of the display holds the full-screen state, as the window manager set it.
bool active_window_fullscreen(const std::string& display) {
    const auto active = t::run_command({"xprop", "-display", display, "-root", "_NET_ACTIVE_WINDOW"}, {}, 5s);
    const auto hash = active.out.find("# ");
    if (active.exit_code != 0 || hash == std::string::npos) return false;
    const std::string id = active.out.substr(hash + 2, active.out.find_first_of(",\n", hash) - hash - 2);
    if (id == "0x0") return false;
    const auto state = t::run_command({"xprop", "-display", display, "-id", id, "_NET_WM_STATE"}, {}, 5s);
    return state.out.find("_NET_WM_STATE_FULLSCREEN") != std::string::npos;
}

class FullscreenConsole : public ::testing::TestWithParam<bool> {
protected:
    FullscreenConsole() {
        fs::create_directories(data_ / "runtime");
        fs::permissions(data_ / "runtime", fs::perms::owner_all);
        x_.start_window_manager();
    }

    t::ProgramFolderSetup setup(bool extraction_fails) const {
        t::ProgramFolderSetup s;
        s.site = &site_;
        s.stub_engine = true;
        if (extraction_fails) {
            s.stub_rules = {{.when = kVideoId, .stderr_text = "ERROR: Video unavailable", .exit_code = 1}};
        } else {
            s.stub_rules = {{.when = kVideoId, .stdout_bytes = extraction_answer(site_.port(), clip_path_)}};
        }
        return s;
    }

    std::vector<std::string> environment() const {
        std::vector<std::string> env = {"DISPLAY=" + x_.display(), "APPDATA=" + (data_ / "roaming").string(),
                                        "LOCALAPPDATA=" + (data_ / "local").string(),
                                        "XDG_RUNTIME_DIR=" + (data_ / "runtime").string(), "QT_QPA_PLATFORM",
                                        "BRISQUELLE_VIDEO_OUTPUT", "QT_QUICK_BACKEND"};
        if (!GetParam()) env.push_back("QT_QUICK_BACKEND=software");
        for (std::string& entry : t::no_sound_environment(data_.path())) env.push_back(std::move(entry));
        return env;
    }

    t::TempDir media_, data_;
    fs::path clip_ = t::make_clip(media_.path(), {.width = 320, .height = 240, .fps = 30, .seconds = 60});
    std::string clip_path_ = fmt::format("/clip.mp4?expire={}", std::time(nullptr) + 3600);
    t::SiteServer site_{{{.path = clip_path_, .content_type = "video/mp4", .body = t::read_file(clip_)}}, 300s};
    t::Xvfb x_;
};

TEST_P(FullscreenConsole, MeasuresTheWindowThenTheFullScreenAndEnds) {
    t::TestProgramFolder folder(t::built_program(), setup(false));
    std::atomic<bool> running{true}, seen_fullscreen{false};
    std::thread watcher([&] {
        while (running) {
            if (active_window_fullscreen(x_.display())) seen_fullscreen = true;
            std::this_thread::sleep_for(200ms);
        }
    });
    auto env = environment();
    env.push_back("BRISQUELLE_PRESENT_TRACE=1");
    const auto run =
        t::run_command({folder.executable().string(), "--diagnose-fullscreen", kVideoId, "1"}, env, 120s);
    running = false;
    watcher.join();
    ASSERT_EQ(run.exit_code, 0) << run.err << run.out;
    const auto lines = brisquelle::split_lines(run.out);
    ASSERT_EQ(lines.size(), 2u) << run.out;
    std::printf("[ figures ] %s\n", run.out.c_str());
    const char* phases[] = {"fenetre", "plein-ecran"};
    for (std::size_t i = 0; i < 2; ++i) {
        const auto report = nlohmann::json::parse(lines[i]);
        EXPECT_EQ(report["phase"], phases[i]);
        EXPECT_EQ(report["source"], "320x240") << lines[i];
        EXPECT_EQ(report["codec"].get<std::string>().empty(), false) << lines[i];
        EXPECT_GE(report["seconds"].get<double>(), 1.0);
        EXPECT_GT(report["gap_p50_ms"].get<double>(), 0.0) << "the sampler was armed: " << lines[i];
        std::vector<std::string> keys;
        const auto in_order = nlohmann::ordered_json::parse(lines[i]);
        for (const auto& item : in_order.items()) keys.push_back(item.key());
        EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end())) << lines[i];
        EXPECT_EQ(keys.size(), 20u);
    }
    EXPECT_TRUE(seen_fullscreen) << "the window manager put the window in full screen";

    // The present trace's periods count the video frames that the window really showed, on either video path.
    const std::regex period(R"(\] perf\.present session=(\d+) frame=(\d+) .* video-submit-hz=(\d+\.\d\d) )");
    std::uint64_t last_frame = 0;
    bool video_shown = false;
    for (const auto line : brisquelle::split_lines(run.err)) {
        std::match_results<std::string_view::const_iterator> m;
        if (!std::regex_search(line.begin(), line.end(), m, period)) continue;
        const std::uint64_t session = std::stoull(m[1].str()), frame = std::stoull(m[2].str());
        if (session == 0) continue;  // before the first frame
        EXPECT_GE(frame, last_frame) << line;
        last_frame = frame;
        video_shown |= frame > 0 && std::stod(m[3].str()) > 0;
    }
    EXPECT_TRUE(video_shown) << run.err.substr(0, 8000);
}

TEST_P(FullscreenConsole, AnInvalidIdFailsAndAVideoThatNeverStartsEndsWithItsErrorLine) {
    t::TestProgramFolder folder(t::built_program(), setup(true));
    // No window at all for an identifier that is not one.
    const auto bad = t::run_command({folder.executable().string(), "--diagnose-fullscreen", "abc"}, environment(), 30s);
    EXPECT_EQ(bad.exit_code, 1);
    EXPECT_EQ(bad.out, "");
    EXPECT_EQ(bad.err, "Diagnostic plein écran : Identifiant vidéo invalide\n");

    // A video that never starts: the error line after 45 s with the window's error text, then the application
    // closes as after a normal close. On OpenGL the display refuses it here, so the run goes through the software
    // re-launch: the first process waits for its copy and ends with the copy's status.
    auto env = environment();
    if (GetParam()) env.push_back("QT_XCB_GL_INTEGRATION=none");
    const auto never =
        t::run_command({folder.executable().string(), "--diagnose-fullscreen", kVideoId, "1", "0"}, env, 120s);
    EXPECT_EQ(never.exit_code, 0) << never.err;
    const auto lines = brisquelle::split_lines(never.out);
    ASSERT_EQ(lines.size(), 1u) << never.out;
    const auto line = nlohmann::ordered_json::parse(lines[0]);
    EXPECT_EQ(line.begin().key(), "erreur");
    EXPECT_EQ(line["erreur"], "lecture non démarrée");
    EXPECT_EQ(line["message"], "Lecture impossible (extraction du flux) : Cette vidéo est indisponible ou privée.");
    // The audio and decoder libraries may say their own words, but the mode itself says nothing more.
    EXPECT_EQ(never.err.find("Diagnostic plein écran"), std::string::npos) << never.err;
}

INSTANTIATE_TEST_SUITE_P(Renderers, FullscreenConsole, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "OpenGl" : "Software"; });

}  // namespace
