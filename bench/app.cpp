// The application run's 16 ms tick with nothing to do (no video, no result, no notice) beside an empty timer
// slot, both called as the timer calls its closure; and the open of a local clip up to its first frame in the
// window beside libmpv's own render API drawing the first frame of the same clip, both behind the same
// in-process extraction. The run is real: a library in a temporary data folder, the workers started, the
// window built under a private X server, software video output.

#include <QApplication>
#include <QCoreApplication>

#include <mpv/client.h>
#include <mpv/render.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "core/app.h"
#include "core/main_window/window_view.h"
#include "fixtures/fixtures.h"
#include "playback/libmpv.h"
#include "window/event_loop.h"

namespace {

using namespace brisquelle;

struct IdleRun {
    testing::TempDir data;
    testing::Xvfb x;
    std::filesystem::path clip =
        testing::make_clip(data.path(), {.width = 640, .height = 360, .fps = 30, .seconds = 4, .audio = false});
    int argc = 1;
    char name[12] = "bench_app";
    char* argv[2] = {name, nullptr};
    std::optional<QApplication> qapp;
    std::optional<UiEventLoop> loop;
    std::optional<App> app;

    IdleRun() {
        ::setenv("DISPLAY", x.display().c_str(), 1);
        ::setenv("APPDATA", (data / "roaming").c_str(), 1);
        ::setenv("LOCALAPPDATA", (data / "local").c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", data.path().c_str(), 1);
        ::setenv("BRISQUELLE_VIDEO_OUTPUT", "software", 1);
        prepare_window_rendering(false);
        qapp.emplace(argc, argv);
        use_c_numeric_locale();
        loop.emplace();
        AppConfig config;
        config.resolve.extract = [this](std::string_view, StreamQuality, std::uint32_t, const CancelFlag*) {
            return extract();
        };
        config.search = [](const std::string&, std::uint64_t, const CancelFlag*) -> Result<std::vector<VideoEntry>> {
            return Error{"hors ligne"};
        };
        app.emplace(std::move(config));
        if (!app->start()) std::abort();
    }
    // The extraction both sides run: the clip as a stream.
    Result<StreamInfo> extract() const {
        StreamInfo stream;
        stream.video_url = clip.string();
        stream.height = 360;
        return stream;
    }
    ~IdleRun() {
        app.reset();
        loop.reset();
        qapp.reset();
    }
};

IdleRun& run() {
    static IdleRun instance;
    return instance;
}

void BM_EmptyTimerSlot(benchmark::State& state) {
    run();
    const std::function<void()> slot = [] {};
    for (auto _ : state) slot();
}
BENCHMARK(BM_EmptyTimerSlot);

void BM_IdleTick(benchmark::State& state) {
    App& app = *run().app;
    const std::function<void()> slot = [&app] { app.tick(); };
    for (auto _ : state) slot();
}
BENCHMARK(BM_IdleTick);

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// libmpv alone: extraction, a player with the software render API, the first frame drawn at 960 × 540.
void BM_BareFirstFrame(benchmark::State& state) {
    IdleRun& r = run();
    auto lib = load_libmpv();
    if (!lib) {
        state.SkipWithError(lib.error().message.c_str());
        return;
    }
    const LibMpv& mpv = **lib;
    std::vector<unsigned char> pixels(std::size_t{4} * 960 * 540);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        auto stream = r.extract();
        mpv_handle* handle = mpv.mpv_create();
        mpv.mpv_set_option_string(handle, "config", "no");
        mpv.mpv_set_option_string(handle, "vo", "libmpv");
        mpv.mpv_set_option_string(handle, "ao", "null");
        mpv.mpv_initialize(handle);
        char api[] = MPV_RENDER_API_TYPE_SW;
        mpv_render_param create[] = {{MPV_RENDER_PARAM_API_TYPE, api}, {MPV_RENDER_PARAM_INVALID, nullptr}};
        mpv_render_context* context = nullptr;
        mpv.mpv_render_context_create(&context, handle, create);
        const char* load[] = {"loadfile", stream->video_url.c_str(), "replace", nullptr};
        mpv.mpv_command_async(handle, 0, load);
        int size[2] = {960, 540};
        char format[] = "rgb0";
        std::size_t stride = 4 * 960;
        mpv_render_param render[] = {{MPV_RENDER_PARAM_SW_SIZE, size},
                                     {MPV_RENDER_PARAM_SW_FORMAT, format},
                                     {MPV_RENDER_PARAM_SW_STRIDE, &stride},
                                     {MPV_RENDER_PARAM_SW_POINTER, pixels.data()},
                                     {MPV_RENDER_PARAM_INVALID, nullptr}};
        bool drawn = false;
        while (!drawn && seconds_since(start) < 10) {
            while (mpv.mpv_wait_event(handle, 0)->event_id != MPV_EVENT_NONE) {
            }
            if (mpv.mpv_render_context_update(context) & MPV_RENDER_UPDATE_FRAME) {
                drawn = mpv.mpv_render_context_render(context, render) >= 0;
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
        state.SetIterationTime(seconds_since(start));
        mpv.mpv_render_context_free(context);
        mpv.mpv_terminate_destroy(handle);
        if (!drawn) state.SkipWithError("no frame");
    }
}
BENCHMARK(BM_BareFirstFrame)->UseManualTime()->Iterations(8)->Unit(benchmark::kMillisecond);

// The run: open_video from the click to the first frame assigned to the window by the tick.
void BM_OpenToFirstFrame(benchmark::State& state) {
    App& app = *run().app;
    MainWindow& mw = app.main_window();
    mw.set_muted(true);
    const VideoEntry entry{.id = "dQw4w9WgXcQ", .title = "Clip", .channel = "Banc"};
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        app.open_video(entry, StreamQuality::automatic(), 0, 0, false, true);
        while (mw.video_frame().isNull() && seconds_since(start) < 10) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        }
        state.SetIterationTime(seconds_since(start));
        if (mw.video_frame().isNull()) state.SkipWithError("no frame");
        app.stop_session();
    }
}
BENCHMARK(BM_OpenToFirstFrame)->UseManualTime()->Iterations(8)->Unit(benchmark::kMillisecond);

}  // namespace
