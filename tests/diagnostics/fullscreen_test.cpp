// The fullscreen self-test on a clock the test moves: its arguments, percentiles, phase report, the steps from
// waiting to the full-screen report, and its two failures.

#include <gtest/gtest.h>

#include "base/cadence.h"
#include "diagnostics/fullscreen_self_test.h"
#include "diagnostics/window_comparison.h"
#include "fixtures/fixtures.h"
#include "window/measurement_counters.h"

namespace {

namespace t = brisquelle::testing;
using namespace brisquelle;
using namespace std::chrono_literals;

TEST(FullscreenArguments, PositionsDefaultsAndTheRendererSwitch) {
    struct Case {
        std::vector<std::string> words;
        std::string id;
        std::uint64_t seconds;
        std::uint32_t limit;
    };
    // Each bad word falls back on its own without shifting the others: "-1" keeps 12 seconds while
    // the 720 after it still counts, and 4294967296, one more than 32 bits hold, gives back the
    // limit of 1080. A leading "+" is accepted.
    const Case cases[] = {
        {{}, "aqz-KE-bpKQ", 12, 1080},
        {{"x1Fh-zm9tbR", "abc"}, "x1Fh-zm9tbR", 12, 1080},
        {{"x1Fh-zm9tbR", "+3", "0"}, "x1Fh-zm9tbR", 3, 0},
        {{"x1Fh-zm9tbR", "1", "4294967296"}, "x1Fh-zm9tbR", 1, 1080},
        {{"x1Fh-zm9tbR", "-1", "720"}, "x1Fh-zm9tbR", 12, 720},
        // The software re-launch appends "--software"; a user may put it anywhere.
        {{"x1Fh-zm9tbR", "2", "--software"}, "x1Fh-zm9tbR", 2, 1080},
        {{"--software", "x1Fh-zm9tbR", "2", "480"}, "x1Fh-zm9tbR", 2, 480},
    };
    for (const Case& c : cases) {
        const FullscreenArguments parsed = parse_fullscreen_arguments(c.words);
        EXPECT_EQ(parsed.video_id, c.id);
        EXPECT_EQ(parsed.seconds, c.seconds) << parsed.video_id;
        EXPECT_EQ(parsed.height_limit, c.limit) << parsed.video_id;
    }
}

TEST(FullscreenReport, PercentilesDeltasAndEmptyPhase) {
    const std::vector<double> five{10, 20, 30, 40, 50};
    // The index is the fraction times (count - 1), rounded to the nearest: 0.50 × 4 = 2 picks the
    // third value, 30.
    EXPECT_EQ(sample_percentile(five, 0.50), 30.0);
    EXPECT_EQ(sample_percentile(five, 0.95), 50.0);  // index 3.8 rounds to 4
    EXPECT_EQ(sample_percentile({1, 2, 3, 4, 5, 6}, 0.50), 4.0);  // 2.5 goes away from zero
    EXPECT_EQ(sample_percentile({}, 0.99), 0.0);

    // The drop counters start above zero so that the report has to subtract them: 5 - 2 = 3
    // decoder drops and 4 - 1 = 3 output drops.
    PlayerStatsSnapshot start;
    start.decoder_drops = 2;
    start.output_drops = 1;
    PlayerStatsSnapshot now = start;
    now.hwdec = "no";
    now.video_codec = "h264";
    now.width = 1920;
    now.height = 1080;
    now.container_fps = 30;
    now.decoder_drops = 5;
    now.output_drops = 4;
    now.delayed_frames = 1;
    now.avsync = 0.25;
    // The gaps are out of order, so the percentiles only match if they are sorted first. Over 2
    // seconds, the five gaps give 2.5 video frames per second and the 8 redraws give 4 per second;
    // 6,000,000 ns over 3 swaps is a mean of 2 ms.
    CadenceFigures figures{{50, 10, 40, 20, 30}, {1, 3, 2}, 8, 6'000'000, 3};
    EXPECT_EQ(compact_json(video_diag_report("fenetre", 2.0, figures, start, now)),
              R"({"avsync_s":0.25,"codec":"h264","container_fps":30.0,"decoder_drops":3.0,"delayed_frames":1.0,)"
              R"("estimated_fps":0.0,"gap_max_ms":50.0,"gap_p50_ms":30.0,"gap_p95_ms":50.0,"gap_p99_ms":50.0,)"
              R"("hwdec":"no","mistimed_frames":0.0,"phase":"fenetre","render_p95_ms":3.0,"seconds":2.0,)"
              R"("source":"1920x1080","swap_mean_ms":2.0,"video_fps":2.5,"vo_drops":3.0,"window_redraws_per_s":4.0})");
    // No sample, no statistics, a phase too short to divide by.
    EXPECT_EQ(compact_json(video_diag_report("plein-ecran", 0.0, {}, std::nullopt, std::nullopt)),
              R"({"avsync_s":0.0,"codec":"","container_fps":0.0,"decoder_drops":0.0,"delayed_frames":0.0,)"
              R"("estimated_fps":0.0,"gap_max_ms":0.0,"gap_p50_ms":0.0,"gap_p95_ms":0.0,"gap_p99_ms":0.0,)"
              R"("hwdec":"","mistimed_frames":0.0,"phase":"plein-ecran","render_p95_ms":0.0,"seconds":0.0,)"
              R"("source":"0x0","swap_mean_ms":0.0,"video_fps":0.0,"vo_drops":0.0,"window_redraws_per_s":0.0})");
}

// The application around the test: what it printed, the full-screen requests, and whether it ended.
struct FakeApp {
    // A test flips `loaded` to start or stop playback and clears `grants_fullscreen` to play a
    // window manager that ignores the request.
    bool loaded = false, grants_fullscreen = true, fullscreen = false, finished = false;
    std::vector<bool> requests;
    std::vector<std::string> lines;
    // The hooks capture this object's address, so it must stay in place and outlive the self-test
    // that holds them.
    FullscreenHooks hooks() {
        return {[this] { return loaded; },
                [] { return std::string("Lecture impossible (MPV) : \"refus\""); },
                [this](bool on) {
                    // The request is recorded before it is granted or not, so a refused one still
                    // shows in `requests`.
                    requests.push_back(on);
                    fullscreen = on && grants_fullscreen;
                },
                [this] { return fullscreen; },
                [this](std::string_view line) { lines.emplace_back(line); },
                [this] { finished = true; }};
    }
};

// Ticks every 200 ms until `done` or `limit`.
template <class Done>
void tick_until(FullscreenSelfTest& test, t::ManualClock& clock, Done done, std::chrono::seconds limit = 120s) {
    // Only the manual clock moves, so 120 s is just 600 ticks without waiting. Reaching the limit
    // is silent: the caller has to check the state afterwards, or a stuck step would go unnoticed
    // here.
    for (auto spent = 0ms; spent < limit && !done(); spent += 200ms) {
        clock.advance(200ms);
        test.tick();
    }
}

TEST(FullscreenSelfTest, MeasuresTheWindowThenTheFullScreen) {
    // The sampler is reached through free functions and not through the test object, so it is
    // armed separately, before any sample is given.
    arm_fullscreen_measurement();
    t::ManualClock clock;
    FakeApp app;
    FullscreenSelfTest test({"x1Fh-zm9tbR", 1, 1080}, app.hooks(), clock);
    // The condition is never true, so this spends the full 10 s, which is 50 ticks, with nothing
    // loaded.
    tick_until(test, clock, [&] { return false; }, 10s);
    EXPECT_EQ(test.step(), 0) << "waits for playback as long as it starts within 45 s";
    app.loaded = true;
    test.tick();
    EXPECT_EQ(test.step(), 1);
    tick_until(test, clock, [&] { return test.step() == 2; });
    // Samples before the measurement began are dropped with it; those after it are reported.
    sample_frame_interval_at(clock.now(), 5ms);
    // Two samples 40 ms apart make a single gap of 40 ms, the maximum expected below; the 5 ms
    // passed with each does not enter into it.
    sample_frame_interval_at(clock.now() + 40ms, 5ms);
    tick_until(test, clock, [&] { return test.step() == 3; });
    ASSERT_EQ(app.lines.size(), 1u);
    const auto window = nlohmann::json::parse(app.lines[0]);
    EXPECT_EQ(window["phase"], "fenetre");
    EXPECT_EQ(window["gap_max_ms"], 40.0);
    // One second was asked for, but a phase can only end on a tick. With 200 ms ticks the length
    // may run slightly over, to 1.2 s for example, hence the upper bound of 1.3.
    EXPECT_GE(window["seconds"].get<double>(), 1.0);
    EXPECT_LT(window["seconds"].get<double>(), 1.3);
    // Full screen is requested once, and only after the window phase has been reported.
    EXPECT_EQ(app.requests, std::vector<bool>{true});

    tick_until(test, clock, [&] { return app.finished; });
    ASSERT_EQ(app.lines.size(), 2u);
    const auto full = nlohmann::json::parse(app.lines[1]);
    EXPECT_EQ(full["phase"], "plein-ecran");
    EXPECT_EQ(full["gap_max_ms"], 0.0) << "the window phase's samples do not count again";
    // The window is taken out of full screen again before the run ends.
    EXPECT_EQ(app.requests, (std::vector<bool>{true, false}));
}

TEST(FullscreenSelfTest, APlaybackThatNeverStartsStopsOrIsRefusedFullScreenEndsWithItsErrorLine) {
    t::ManualClock clock;
    FakeApp never;
    FullscreenSelfTest waiting({"x1Fh-zm9tbR", 1, 1080}, never.hooks(), clock);
    // The default limit of 120 s leaves room for the 45 s that the self-test waits for playback.
    tick_until(waiting, clock, [&] { return never.finished; });
    EXPECT_EQ(never.lines, std::vector<std::string>{
                               R"({"erreur":"lecture non démarrée","message":"Lecture impossible (MPV) : \"refus\""})"});
    waiting.tick();
    EXPECT_EQ(never.lines.size(), 1u) << "nothing more once ended";

    FakeApp refusing;
    refusing.loaded = true;
    refusing.grants_fullscreen = false;
    // A length of 0 seconds still yields the window report, so the refusal is the second line and
    // not the first.
    FullscreenSelfTest refused({"x1Fh-zm9tbR", 0, 1080}, refusing.hooks(), clock);
    tick_until(refused, clock, [&] { return refusing.finished; });
    ASSERT_EQ(refusing.lines.size(), 2u);
    EXPECT_EQ(nlohmann::json::parse(refusing.lines[0])["phase"], "fenetre");
    EXPECT_EQ(refusing.lines[1],
              R"({"erreur":"plein écran refusé","message":"Lecture impossible (MPV) : \"refus\""})");

    // A video that ends (or fails) during a phase: no report of what did not play.
    for (const int step : {1, 2, 3, 4}) {
        FakeApp ending;
        ending.loaded = true;
        FullscreenSelfTest stopped({"x1Fh-zm9tbR", 1, 1080}, ending.hooks(), clock);
        tick_until(stopped, clock, [&] { return stopped.step() == step; });
        // The count depends on the step: nothing is printed yet at steps 1 and 2, while the window
        // report is already out at steps 3 and 4. A single tick must then add exactly the error
        // line.
        const std::size_t reports = ending.lines.size();
        ending.loaded = false;
        stopped.tick();
        EXPECT_TRUE(ending.finished) << "step " << step;
        ASSERT_EQ(ending.lines.size(), reports + 1) << "step " << step;
        EXPECT_EQ(ending.lines.back(),
                  R"({"erreur":"lecture arrêtée","message":"Lecture impossible (MPV) : \"refus\""})");
    }
}

}  // namespace
