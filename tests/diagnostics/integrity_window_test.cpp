// Frame-integrity captures in the running application on both renderers: a served clip played on the software
// video path, paused; both stages of every pause are written with equal bytes, the window backend's framebuffer
// capture of the paused frame equals an X screenshot of the window inside the video rectangle, and the seventh
// request is refused with its trace line.

#include <QCursor>

#include <fcntl.h>
#include <unistd.h>

#include <ctime>
#include <regex>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "../core/app/app_fixture.h"

#include <QSGRendererInterface>
#include "base/text.h"
#include "volume.h"

namespace brisquelle::app_test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kVideoId = "x1Fh-zm9tbR";

std::string extraction_answer(int port, const std::string& clip_path) {
    return t::combined_extraction(fmt::format("https://127.0.0.1:{}{}", port, clip_path), 320, 240, kVideoId);
}

struct Served {
    t::TempDir media;
    fs::path clip = t::make_clip(media.path(), {.width = 320, .height = 240, .fps = 30, .seconds = 30});
    std::string clip_path = fmt::format("/clip.mp4?expire={}", std::time(nullptr) + 3600);
    t::SiteServer site{{.path = clip_path, .content_type = "video/mp4", .body = t::read_file(clip)}};
    diagnostics_tests::Ext4Volume volume{"256M"};  // six full captures and the framebuffers
    t::ProgramFolderSetup setup() const {
        t::ProgramFolderSetup s;
        s.site = &site;
        s.stub_engine = true;
        s.stub_rules = {{.when = kVideoId, .stdout_bytes = extraction_answer(site.port(), clip_path)}};
        return s;
    }
};

// Standard error of this process goes to a file while the object lives (the trace lines are checked there).
class StderrToFile {
public:
    explicit StderrToFile(const fs::path& file) : saved_(::dup(2)) {
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ::dup2(fd, 2);
        ::close(fd);
    }
    ~StderrToFile() {
        ::dup2(saved_, 2);
        ::close(saved_);
    }

private:
    int saved_;
};

// The capture folders written so far, by name, below the diagnostics output.
std::map<std::string, fs::path> captures_in(const fs::path& root) {
    std::map<std::string, fs::path> found;
    const fs::path parent = root / ".build/diagnostics/frame-integrity";
    if (!fs::exists(parent)) return found;
    for (const auto& run : fs::directory_iterator(parent)) {
        for (const auto& capture : fs::directory_iterator(run)) {
            if (fs::exists(capture.path() / "comparison.json")) found[capture.path().filename()] = capture.path();
        }
    }
    return found;
}

std::vector<fs::path> framebuffer_pngs(const fs::path& root) {
    std::vector<fs::path> found;
    const fs::path parent = root / ".build/diagnostics/window-framebuffer";
    if (!fs::exists(parent)) return found;
    for (const auto& entry : fs::recursive_directory_iterator(parent)) {
        if (entry.path().extension() == ".png") found.push_back(entry.path());
    }
    return found;
}

class IntegrityWindow : public AppFixture, public ::testing::WithParamInterface<bool> {};

TEST_P(IntegrityWindow, PausesCaptureEqualStagesAndTheWindowShowsTheFramebuffer) {
    const bool opengl = GetParam();
    std::optional<Served> served;
    std::vector<std::string> env = {"BRISQUELLE_FRAME_CAPTURE=1", "BRISQUELLE_PRESENT_TRACE=1",
                                    "BRISQUELLE_PERF_TRACE=1", "BRISQUELLE_VIDEO_OUTPUT=software"};
    if (!t::in_program_folder()) {
        served.emplace();
        const auto volume_env = served->volume.environment();
        env.insert(env.end(), volume_env.begin(), volume_env.end());
    }
    if (!enter(served ? served->setup() : t::ProgramFolderSetup{}, env)) return;
    const fs::path root = std::getenv("BRISQUELLE_WORKSPACE_DIR");
    // The software case on Qt Quick's software renderer, whose capture is the scene drawn again after the frame.
    bring_up(opengl, opengl ? t::QuickBackend::Cleared : t::QuickBackend::Software);
    t::TempDir work;

    App app(config());
    ASSERT_TRUE(app.start());
    ASSERT_EQ(app.window()->rendererInterface()->graphicsApi() == QSGRendererInterface::Software, !opengl);
    MainWindow& mw = app.main_window();
    mw.set_muted(true);
    app.window()->show();
    VideoEntry entry;
    entry.id = kVideoId;
    entry.title = "Mire";
    app.open_video(entry, StreamQuality::automatic(), 0, 0, false, true);
    ASSERT_TRUE(process_until([&] { return mw.playback_started() && !mw.video_frame().isNull(); }, 60s))
        << mw.status_text().toStdString();
    ASSERT_TRUE(process_until([&] { return mw.playback_position() > 0.5f; }, 30s));
    // On another page the video plays in the mini-player, which shows no controls while the pointer is away
    // from it: the picture is all its rectangle holds.
    emit mw.navigate(QStringLiteral("Recherche"));
    QCursor::setPos(app.window()->mapToGlobal(QPoint(100, 100)));
    ASSERT_TRUE(process_until([&] { return mw.video_display_width() > 0; }));

    std::optional<StderrToFile> traced(std::in_place, work / "trace.txt");
    auto pause_and_wait = [&](std::size_t captures) {
        emit mw.pause_toggle();
        return process_until([&] { return !mw.playing() && captures_in(root).size() >= captures; }, 20s);
    };
    auto resume = [&] {
        emit mw.pause_toggle();
        return process_until([&] { return mw.playing(); }, 20s);
    };

    // The capture lines of the trace so far, for a failure's message.
    auto capture_lines = [&] {
        std::string lines;
        // The lines are views into the text, which must outlive the loop.
        const std::string trace = t::read_file(work / "trace.txt");
        for (const auto line : split_lines(trace)) {
            if (line.find("integrity") != std::string_view::npos || line.find("capture") != std::string_view::npos) {
                lines += std::string(line) + "\n";
            }
        }
        for (const auto& entry : fs::recursive_directory_iterator(root / ".build")) {
            lines += entry.path().string() + "\n";
        }
        return lines;
    };

    // First pause, held: both stages.
    ASSERT_TRUE(pause_and_wait(2)) << capture_lines();
    auto written = captures_in(root);
    ASSERT_EQ(written.size(), 2u);
    const std::regex name(R"(capture-([01])-s(\d+)-f(\d+)-(pause-ack|pause-settled))");
    for (const auto& [folder, path] : written) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(folder, m, name)) << folder;
        EXPECT_EQ(m[4], m[1] == "0" ? "pause-ack" : "pause-settled") << folder;
        const auto report = nlohmann::json::parse(t::read_file(path / "comparison.json"));
        const std::uint64_t w = report["width"], h = report["height"];
        EXPECT_EQ(w * h, 960u * 540u) << folder;  // the stable software size
        EXPECT_EQ(fs::file_size(path / "libmpv.rgb0"), w * h * 4) << folder;
        for (const char* stage : {"libmpv.rgb", "prepared.rgb", "ui.rgb"}) {
            EXPECT_EQ(fs::file_size(path / stage), w * h * 3) << folder << " " << stage;
        }
        EXPECT_TRUE(report["source_to_prepared"].is_null()) << report.dump();
        EXPECT_TRUE(report["prepared_to_ui"].is_null()) << report.dump();
        EXPECT_EQ(report["tag"], m[4].str());
    }

    // The framebuffer of the paused frame against what the X server shows, inside the video rectangle.
    std::vector<fs::path> framebuffers;
    ASSERT_TRUE(process_until([&] { return !(framebuffers = framebuffer_pngs(root)).empty(); }, 20s));
    process_for(300ms);
    const QImage shot = screenshot(*x_, *app.window(), work);
    ASSERT_FALSE(shot.isNull());
    const double scale = app.window()->effectiveDevicePixelRatio();
    const auto x = static_cast<std::uint32_t>(std::ceil(mw.video_display_x() * scale));
    const auto y = static_cast<std::uint32_t>(std::ceil(mw.video_display_y() * scale));
    const auto w = static_cast<std::uint32_t>(std::floor(mw.video_display_width() * scale));
    // Without the mini-player's 3-px progress line along the bottom: it follows the position that the player
    // reports after the pause, which may land after the capture.
    const auto h = static_cast<std::uint32_t>(std::floor((mw.video_display_height() - 3) * scale));
    ASSERT_GT(w, 0u);
    std::set<QRgb> colours;  // the rectangle shows the picture, not an empty surface
    for (std::uint32_t py = y; py < y + h; py += 4) {
        for (std::uint32_t px = x; px < x + w; px += 4) colours.insert(shot.pixel(int(px), int(py)));
    }
    EXPECT_GE(colours.size(), 8u);
    const auto compared = t::run_command(
        {t::built_program().string(), "--compare-window", framebuffers.back().string(), (work / "shot.png").string(),
         "0", "0", std::to_string(x), std::to_string(y), std::to_string(w), std::to_string(h)},
        {}, 60s);
    ASSERT_EQ(compared.exit_code, 0) << compared.err;
    EXPECT_EQ(compared.out.rfind("Différences : 0 pixels. Rapport et image : ", 0), 0u) << compared.out;
    std::printf("[ compared ] %ux%u at %u,%u: %s", w, h, x, y, compared.out.c_str());
    // The metadata says what was captured: the OpenGL buffer before its swap, or the software scene drawn again
    // after the frame; the buffer's age, which Qt keeps to itself, is not guessed.
    fs::path metadata = framebuffers.back();
    const std::string described = t::read_file(metadata.replace_extension(".txt"));
    EXPECT_NE(described.find(opengl ? " scope=actual-opengl-window-buffer-before-submit\n"
                                    : " scope=software-scene-drawn-again-after-the-frame\n"),
              std::string::npos)
        << described;
    EXPECT_EQ(described.find("buffer-age="), std::string::npos) << described;

    // Two more held pauses reach the six captures; the next pause's request is the seventh.
    for (std::size_t total : {4u, 6u}) {
        ASSERT_TRUE(resume());
        ASSERT_TRUE(pause_and_wait(total));
    }
    ASSERT_TRUE(resume());
    emit mw.pause_toggle();
    const std::string limit = "perf.integrity.limit six captures déjà demandées ; relancer pour une autre série";
    EXPECT_TRUE(process_until([&] { return t::read_file(work / "trace.txt").find(limit) != std::string::npos; },
                              t::kPromptly))
        << capture_lines();
    traced.reset();
    EXPECT_EQ(captures_in(root).size(), 6u);
    const std::string trace = t::read_file(work / "trace.txt");
    EXPECT_EQ(trace.find("perf.integrity.error"), std::string::npos) << trace.substr(0, 4000);
    // The present trace's periods time only the stages the window's frame signals mark.
    const std::size_t period = trace.find("] perf.present session=");
    ASSERT_NE(period, std::string::npos);
    const std::string line = trace.substr(period, trace.find('\n', period) - period);
    EXPECT_EQ(line.find("resize-ms="), std::string::npos) << line;
    EXPECT_NE(line.find(" acquire-ms="), std::string::npos) << line;
    app.shutdown();
    EXPECT_TRUE(thread_gone("frame-capture"));
}

INSTANTIATE_TEST_SUITE_P(Renderers, IntegrityWindow, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "OpenGl" : "Software"; });

}  // namespace
}  // namespace brisquelle::app_test
