// The window layer's own logic: renderer names, the fallback rule, present-trace periods, capture files,
// the cross-thread proxy and the coalesced video wake-up.

#include <QCoreApplication>
#include <QImage>
#include <QTimer>

#include <GL/gl.h>

#include <atomic>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#include "fixtures/fixtures.h"
#include "playback/gl_video.h"
#include "window/event_loop.h"
#include "window/framebuffer_capture.h"
#include "window/opengl_check.h"
#include "window/present_trace.h"
#include "window/renderer_choice.h"

namespace brisquelle {
namespace {

using namespace std::chrono_literals;

// The rows fix how the name, the requested API and the fallback flag combine, and the error row's
// message is checked apart because it must quote the name as given.
TEST(RendererChoice, NameTable) {
    struct Case {
        std::optional<std::string_view> name;
        RequestedApi api;
        bool allow_fallback;
        std::optional<RendererKind> kind;  // nullopt: an error
    };
    // Names are matched with their case: "gl" needs no fallback, while "GL" passes only when the
    // fallback is allowed. An OpenGL request turns "software" into OpenGL in the sixth row, and
    // RequestedApi::Other stays an error even with the fallback allowed.
    const Case cases[] = {
        {std::nullopt, RequestedApi::None, false, RendererKind::OpenGL},
        {"gl", RequestedApi::None, false, RendererKind::OpenGL},
        {"rhi", RequestedApi::OpenGL, false, RendererKind::OpenGL},
        {"software", RequestedApi::None, false, RendererKind::Software},
        {"sw", RequestedApi::None, false, RendererKind::Software},
        {"software", RequestedApi::OpenGL, true, RendererKind::OpenGL},
        {"GL", RequestedApi::None, true, RendererKind::OpenGL},
        {"GL", RequestedApi::None, false, std::nullopt},
        {"gl", RequestedApi::Other, true, std::nullopt},
    };
    for (const Case& c : cases) {
        auto kind = choose_renderer(c.name, c.api, c.allow_fallback);
        // Both sides must agree before either is dereferenced: reading *c.kind from an empty
        // optional would be undefined.
        ASSERT_EQ(static_cast<bool>(kind), c.kind.has_value()) << c.name.value_or("(none)");
        if (kind) {
            EXPECT_EQ(*kind, *c.kind);
        }
    }
    EXPECT_EQ(choose_renderer("GL", RequestedApi::None, false).error().message,
              "Aucune plateforme graphique pour le renderer « GL ».");
}

TEST(RendererChoice, StartRendererFromTheArgumentAndTheUsersBackend) {
    struct Case {
        bool software_given;
        const char* user_backend;
        RendererKind kind;
    };
    // The argument wins over the backend, as the row with "gl" shows. An absent, empty or unknown
    // value such as "vulkan" gives OpenGL, not an error.
    const Case cases[] = {
        {false, nullptr, RendererKind::OpenGL},   {false, "", RendererKind::OpenGL},
        {false, "sw", RendererKind::Software},    {false, "software", RendererKind::Software},
        {false, "gl", RendererKind::OpenGL},      {false, "rhi", RendererKind::OpenGL},
        {false, "vulkan", RendererKind::OpenGL},  {true, "gl", RendererKind::Software},
        {true, nullptr, RendererKind::Software},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(start_renderer(c.software_given, c.user_backend), c.kind)
            << c.software_given << " " << (c.user_backend ? c.user_backend : "(absent)");
    }
}

TEST(RendererChoice, OnlyTheBasicLoopRendersOnTheUiThread) {
    // Null stands for an unset variable. Only the exact lower-case "basic" and "windows" count
    // here.
    const std::pair<const char*, bool> cases[] = {
        {nullptr, false}, {"basic", true}, {"windows", true}, {"threaded", false}, {"", false}, {"Basic", false}};
    for (const auto& [value, on_ui_thread] : cases) {
        if (value) ::setenv(kRenderLoopVariable, value, 1);
        else ::unsetenv(kRenderLoopVariable);
        // The environment has to be read at each call: an answer kept from the first row, false,
        // would fail on "basic". EXPECT lets the test reach its clean-up after a mismatch.
        EXPECT_EQ(scene_graph_renders_on_ui_thread(), on_ui_thread) << (value ? value : "(absent)");
    }
    ::unsetenv(kRenderLoopVariable);
}

TEST(RendererFallback, KeywordsAndWhoMayRelaunch) {
    EXPECT_EQ(std::vector<std::string_view>(std::begin(kFallbackKeywords), std::end(kFallbackKeywords)),
              (std::vector<std::string_view>{"opengl", "rhi", "renderer", "rendering", "glx", "graphics", "egl", "wgl",
                                             "context", "surface"}));
    struct Case {
        const char* text;
        bool qualifies;
    };
    // Matching ignores case and looks inside words: "QRhi" qualifies through "rhi", and "GLX: no
    // visual" through "glx".
    const Case cases[] = {
        {"Failed to initialize graphics backend for OpenGL.", true},
        {"WGL Context lost", true},
        {"OpenGL renderer : pas de pilote", true},
        {"QRhi init failed", true},
        {"GLX: no visual", true},
        {"Base de données verrouillée", false},
        {"Thread abonnements : ressource indisponible", false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(error_names_display_failure(c.text), c.qualifies) << c.text;

    // This text qualifies by itself, so in the three refusals the single flag set is what decides.
    // The last check is the reverse: no flag, but a text without a keyword.
    const std::string display_error = "Failed to create OpenGL context";
    EXPECT_TRUE(should_relaunch_in_software({}, display_error));
    EXPECT_FALSE(should_relaunch_in_software({.software_given = true}, display_error));
    EXPECT_FALSE(should_relaunch_in_software({.backend_set_by_user = true}, display_error));
    EXPECT_FALSE(should_relaunch_in_software({.gpu_fallback_present = true}, display_error));
    EXPECT_FALSE(should_relaunch_in_software({}, "Dossier AppData introuvable"));
}

// Qt Quick's OpenGL path draws from desktop OpenGL 2.1 or OpenGL ES 2.0 on; an older context is refused by name.
TEST(RendererChoice, OpenGlContextsFromTheVersionQtQuickNeeds) {
    // A null text means the context is accepted. Version 2.0 is refused on desktop and accepted
    // for ES. The 4.0 row catches a comparison that looks at the minor number by itself, since 0
    // is below the 1 of 2.1.
    const std::pair<OpenGlVersion, const char*> cases[] = {
        {{1, 4, false}, "contexte OpenGL 1.4 trop ancien, il faut au moins OpenGL 2.1"},
        {{2, 0, false}, "contexte OpenGL 2.0 trop ancien, il faut au moins OpenGL 2.1"},
        {{2, 1, false}, nullptr},
        {{3, 3, false}, nullptr},
        {{4, 0, false}, nullptr},
        {{1, 1, true}, "contexte OpenGL ES 1.1 trop ancien, il faut au moins OpenGL ES 2.0"},
        {{2, 0, true}, nullptr},
    };
    for (const auto& [version, refusal] : cases) {
        const Status verdict = opengl_version_sufficient(version);
        SCOPED_TRACE(::testing::Message() << version.major << "." << version.minor << (version.es ? " ES" : ""));
        if (refusal == nullptr) {
            EXPECT_TRUE(verdict.ok());
        } else {
            ASSERT_FALSE(verdict.ok());
            EXPECT_EQ(verdict.error().message, refusal);
        }
    }
}

TEST(PresentTrace, HeadAndPeriodLine) {
    using std::chrono::system_clock;
    // Seconds since the epoch, with the milliseconds padded to three digits: 250 ms gives 0.250. A
    // time before the epoch is held at zero.
    EXPECT_EQ(present_trace_head(system_clock::time_point(1'700'000'000'007ms)), "[brisquelle-present 1700000000.007] ");
    EXPECT_EQ(present_trace_head(system_clock::time_point(250ms)), "[brisquelle-present 0.250] ");
    EXPECT_EQ(present_trace_head(system_clock::time_point(-5ms)), "[brisquelle-present 0.000] ");

    // 40 frames over exactly 2 s, 20 of them showing a new video frame.
    PresentPeriod period;
    const MonotonicTime start{};
    // Milliseconds, in the order acquire, compose, capture, submit. They are the same for every
    // frame, so averages and maxima agree in the line.
    PresentTimings t{1, 2, 0, 3};
    std::optional<std::string> line;
    for (int i = 0; i < 40; ++i) {
        // Integer division spreads the frames from 0 to 2000 ms: i=1 falls at 51 ms, i=38 at 1948
        // ms. Only i=39 reaches the two seconds that close the period.
        const MonotonicTime frame = start + std::chrono::milliseconds(i * 2000 / 39);
        const MonotonicTime now = i == 39 ? start + 2000ms : frame;
        // Two successive swaps carry the same frame number: i=0 and 1 give 1, i=38 and 39 give 20.
        // So 40 swaps in 2 s make 20 Hz, and 20 distinct frames make 10 Hz.
        const UiFrameMark mark{3, static_cast<std::uint64_t>(1 + i / 2)};
        line = period.record(frame, now, t, 1280, 720, mark);
        if (i < 39) {
            ASSERT_FALSE(line) << i;
        }
    }
    ASSERT_TRUE(line);
    EXPECT_EQ(*line,
              "perf.present session=3 frame=20 size=1280x720 n=40 window-s=2.000 redraw-hz=20.00 video-submit-hz=10.00 "
              "acquire-ms=1.000 compose-ms=2.000 capture-ms=0.000 submit-ms=3.000 "
              "compose-max-ms=2.000 acquire-max-ms=1.000 submit-max-ms=3.000 scope=submission-not-scanout");

    // Before any video frame is marked, swaps never count; a size change restarts the period silently.
    PresentPeriod idle;
    EXPECT_FALSE(idle.record(start, start + 1999ms, t, 800, 600, {}));
    // Without the restart this call would stand 2500 ms after the first frame and return a line.
    // The new width makes the period begin again at this frame, 1999 ms.
    EXPECT_FALSE(idle.record(start + 1999ms, start + 2500ms, t, 801, 600, {}));
    auto quiet = idle.record(start + 2500ms, start + 4600ms, t, 801, 600, {});
    ASSERT_TRUE(quiet);
    // The period runs from 1999 to 4600 ms, which is 2.601 s, and holds the two swaps of the new
    // size: 2 / 2.601 = 0.77 Hz.
    EXPECT_NE(quiet->find("n=2 window-s=2.601 redraw-hz=0.77 video-submit-hz=0.00"), std::string::npos) << *quiet;
}

// PATH holds only a folder with a findmnt script (or nothing) for the test's length.
class FindmntShim {
public:
    // PATH is copied into a string before setenv, which may invalidate the pointer that getenv
    // returned.
    FindmntShim() : saved_(std::getenv("PATH") ? std::getenv("PATH") : "") {
        ::setenv("PATH", dir_.path().c_str(), 1);
    }
    // This body runs before dir_ is destroyed, so PATH no longer names the folder when it goes.
    ~FindmntShim() { ::setenv("PATH", saved_.c_str(), 1); }
    // A findmnt that records its arguments, prints `output` and exits with `status`; none when `output` is absent.
    void install(const std::optional<std::string>& output, int status) {
        std::filesystem::remove(dir_ / "findmnt");
        if (!output) return;
        // The output serves as printf's format, which is why callers write a doubled backslash:
        // the script receives a backslash and an n, and the shell prints a newline. With PATH
        // reduced to this folder, the script can use only the shell's built-in commands.
        testing::write_file(dir_ / "findmnt", "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + (dir_ / "args").string() +
                                                  "'\nprintf '" + *output + "'\nexit " + std::to_string(status) + "\n");
        std::filesystem::permissions(dir_ / "findmnt", std::filesystem::perms::owner_all);
    }
    std::string arguments() const { return testing::read_file(dir_ / "args"); }

private:
    testing::TempDir dir_;
    std::string saved_;
};

TEST(FramebufferCapture, OutputGuardAsksFindmntForTypeAndIdentity) {
    const std::string id = "0123456789abcdef0123456789abcdef0123";
    const DiagnosticsOutput output{"/srv/diagnostics", "ext4", id};
    struct Case {
        const char* what;
        std::optional<std::string> output;  // absent: no findmnt on PATH
        int status;
        GuardOutcome outcome;
    };
    // Passing takes exactly two words, type then identity, and exit status 0. The right words with
    // status 1 are still refused; NotRunnable is for a findmnt that could not be started at all.
    const Case cases[] = {
        {"right type and identity", "ext4 " + id + "\\n", 0, GuardOutcome::Passed},
        {"other type", "xfs " + id + "\\n", 0, GuardOutcome::Refused},
        {"other identity", "ext4 " + std::string(36, 'f') + "\\n", 0, GuardOutcome::Refused},
        {"words swapped", id + " ext4\\n", 0, GuardOutcome::Refused},
        {"a third word", "ext4 " + id + " extra\\n", 0, GuardOutcome::Refused},
        {"nothing printed", "", 0, GuardOutcome::Refused},
        {"findmnt failing", "ext4 " + id + "\\n", 1, GuardOutcome::Refused},
        {"findmnt missing", std::nullopt, 0, GuardOutcome::NotRunnable},
    };
    FindmntShim shim;
    for (const Case& c : cases) {
        shim.install(c.output, c.status);
        const GuardVerdict verdict = check_diagnostics_output_volume(output.root, output);
        EXPECT_EQ(verdict.outcome, c.outcome) << c.what;
        if (c.outcome == GuardOutcome::NotRunnable) {
            EXPECT_FALSE(verdict.error_text.empty()) << c.what;
        }
    }
    // The loop ends with findmnt absent, so the script is put back before its recorded arguments
    // are read.
    shim.install("ext4 " + id + "\\n", 0);
    ASSERT_EQ(check_diagnostics_output_volume(output.root, output).outcome, GuardOutcome::Passed);
    EXPECT_EQ(shim.arguments(), "-n\n-T\n/srv/diagnostics\n-o\nFSTYPE,UUID\n");
}

TEST(FramebufferCapture, FilesMetadataAndRefusals) {
    const std::string id = "0123456789abcdef0123456789abcdef0123";
    testing::TempDir dir;
    FindmntShim shim;
    shim.install("ext4 " + id + "\\n", 0);
    auto run = open_guarded_folder({dir.path(), "ext4", id}, {"diagnostics"}, "run");
    ASSERT_TRUE(run) << run.error().message;
    FramebufferCapture capture;
    // Session 3, frame 120, capture 0, 2 pixels wide and 1 high, as the file name and metadata
    // below spell out. The observed frame is 119, hence matching-frame=false.
    capture.expected = {3, 120, 0, 2, 1};
    capture.observed_session = 3;
    capture.observed_frame = 119;
    // Each pixel is 0xAARRGGBB with its colours already multiplied by alpha.
    capture.pixels = {0xFF102030u, 0x80402010u};
    const auto png_path = dir.path() / "diagnostics/run/s3-f120-capture0-observed-s3-f119.png";
    EXPECT_EQ(save_one_framebuffer_capture(capture, *run),
              "perf.present.framebuffer-saved path=" + png_path.string() + " matching-frame=false");
    EXPECT_EQ(testing::read_file(dir.path() / "diagnostics/run/s3-f120-capture0-observed-s3-f119.txt"),
              "expected-session=3 expected-frame=120 observed-session=3 observed-frame=119 capture=0 width=2 height=1 "
              "stride=8 size-unchanged=0 rgba-premultiplied=true opaque=false "
              "scope=actual-opengl-window-buffer-before-submit\n");
    QImage png(QString::fromStdString(png_path.string()));
    ASSERT_EQ(png.size(), QSize(2, 1));
    // Fixes the bytes in memory as red, green, blue, alpha, whatever format the PNG reader chose.
    png = png.convertToFormat(QImage::Format_RGBA8888);
    const uchar* row = png.constScanLine(0);
    // 0xFF102030 comes back as 10 20 30 FF. The second pixel keeps its red of 0x40 beside an alpha
    // of 0x80: dividing by alpha on the way would have made it about 0x80.
    EXPECT_EQ(std::vector<int>(row, row + 8), (std::vector<int>{0x10, 0x20, 0x30, 0xFF, 0x40, 0x20, 0x10, 0x80}));
    // The same capture again finds its files in place: they are never replaced.
    EXPECT_EQ(save_one_framebuffer_capture(capture, *run).rfind("perf.present.capture-error Écriture PNG impossible : ", 0),
              0u);

    // 7681 by 10 comes with all its 76810 pixels, so it is refused for its size; 100 by 100 needs
    // 10000 pixels and gets 9999, so it is refused for its count.
    for (auto [w, h, n] : {std::tuple{7681u, 10u, 76810u}, std::tuple{100u, 100u, 9999u}}) {
        FramebufferCapture bad;
        bad.expected = {1, 1, 0, w, h};
        bad.pixels.assign(n, 0xFF000000u);
        EXPECT_EQ(save_one_framebuffer_capture(bad, *run), "perf.present.capture-error Dimensions framebuffer invalides");
    }
}

TEST(EventLoopProxy, ClosuresBeforeDuringAndAfterTheRun) {
    // QCoreApplication refers to argc and argv for as long as it lives, so they are declared
    // outside its block.
    int argc = 1;
    char name[] = "window_tests";
    char* argv[] = {name, nullptr};
    EXPECT_EQ(event_loop_proxy().invoke([] {}).error().message, kEventLoopTerminatedText);
    std::vector<int> ran;
    std::optional<EventLoopProxy> kept;
    {
        QCoreApplication app(argc, argv);
        UiEventLoop loop;
        kept = event_loop_proxy();
        // Posted before the run, from another thread: not lost.
        std::thread([&] { ASSERT_TRUE(kept->invoke([&] { ran.push_back(1); })); }).join();
        // During the run, from a worker, in posting order; the last one ends the run.
        std::thread worker;
        // A zero timer fires only once exec is running, which places the worker's posts during the
        // run.
        QTimer::singleShot(0, [&] {
            worker = std::thread([&] {
                // i is captured by value because the closure runs later on the UI thread, when the
                // worker's loop may have moved on or ended.
                for (int i = 2; i <= 4; ++i) ASSERT_TRUE(kept->invoke([&ran, i] { ran.push_back(i); }));
                // The quit must not overtake the three posts before it, or the list checked below
                // would be short.
                ASSERT_TRUE(kept->quit());
            });
        });
        // Code 2 makes the check on exec fail when the quit does not arrive, instead of leaving
        // the test hanging.
        QTimer::singleShot(5000, [] { QCoreApplication::exit(2); });  // bound
        EXPECT_EQ(app.exec(), 0);
        // Joined before the block closes: destroying a thread that is still joinable would end the
        // process.
        worker.join();
    }
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3, 4}));
    // After the loop is gone the post fails and the closure never runs.
    bool late = false;
    EXPECT_EQ(kept->invoke([&] { late = true; }).error().message, kEventLoopTerminatedText);
    EXPECT_FALSE(late);
}

// The set-up phase over a stand-in function table: only glGetString is called there.
const GLubyte* stand_in_get_string(GLenum name) {
    return reinterpret_cast<const GLubyte*>(name == GL_VERSION ? "4.5" : "llvmpipe");
}
// A non-null address for the other entry points, so that the lookup finds each function asked for.
void stand_in_entry() {}

TEST(GlVideoPath, StatusTellsADriverThatRefusedVerticalSync) {
    const GlLookup lookup = [](const char* name) -> void* {
        if (std::strcmp(name, "glGetString") == 0) return reinterpret_cast<void*>(&stand_in_get_string);
        return reinterpret_cast<void*>(&stand_in_entry);
    };
    // The first value is the swap interval: 0 adds the remark, 1 does not, and an unknown interval
    // is not reported as a refusal.
    const std::pair<std::optional<int>, std::string> cases[] = {
        {0, "llvmpipe · OpenGL 4.5 · synchro verticale refusée par le pilote"},
        {1, "llvmpipe · OpenGL 4.5"},
        {std::nullopt, "llvmpipe · OpenGL 4.5"},
    };
    for (const auto& [interval, status] : cases) {
        GlVideoState state(std::make_shared<GlVideoSlot>(), nullptr);
        state.rendering_setup(true, lookup, interval);
        EXPECT_EQ(state.status_text(), status) << interval.value_or(-1);
    }
}

TEST(GlVideoPath, CoalescedWakeAndTargetSize) {
    auto slot = std::make_shared<GlVideoSlot>();
    std::vector<std::function<void()>> posted;
    int redraws = 0;
    // The posted closures are stored, not run, so the test decides when the event loop would get
    // to them.
    slot->wake = make_coalesced_wake(
        slot, [&](std::function<void()> f) { posted.push_back(std::move(f)); return true; }, [&] { ++redraws; });
    for (int i = 0; i < 50; ++i) wake_ui_event_loop(*slot);
    ASSERT_EQ(posted.size(), 1u);
    posted[0]();
    EXPECT_EQ(redraws, 1);
    // Running the closure cleared the pending mark, so this wake must post again; otherwise the
    // first wake-up would also be the last.
    wake_ui_event_loop(*slot);
    EXPECT_EQ(posted.size(), 2u);

    // A failed post leaves no wake-up pending.
    auto lost = std::make_shared<GlVideoSlot>();
    int tries = 0;
    // The post reports its failure by returning false. If the pending mark stayed set, the second
    // wake would be dropped and tries would be 1.
    lost->wake = make_coalesced_wake(lost, [&](std::function<void()>) { ++tries; return false; }, [] {});
    wake_ui_event_loop(*lost);
    wake_ui_event_loop(*lost);
    EXPECT_EQ(tries, 2);

    // Size times scale, kept between 16 and the given maximum: 4000 x 2 = 8000 becomes 7680, and
    // 100.5 gives 101. NaN must end at the minimum; it fails every comparison, so a plain clamp
    // would let it through.
    EXPECT_EQ(video_target_extent(0, 1, 7680), 16);
    EXPECT_EQ(video_target_extent(4000, 2, 7680), 7680);
    EXPECT_EQ(video_target_extent(2500, 2, 4320), 4320);
    EXPECT_EQ(video_target_extent(100.5f, 1, 7680), 101);
    EXPECT_EQ(video_target_extent(std::nanf(""), 1, 7680), 16);
    EXPECT_EQ(gl_status_text("llvmpipe", "4.5", true), "llvmpipe · OpenGL 4.5 · synchro verticale refusée par le pilote");
    EXPECT_EQ(gl_status_text("llvmpipe", "4.5", false), "llvmpipe · OpenGL 4.5");
}

}  // namespace
}  // namespace brisquelle
