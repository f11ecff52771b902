// The software render loop on the libmpv stand-in, in virtual time: pacing, idle wake-ups, frames without the
// update bit, publishing into the RenderSlot, render failures and the context's release.

#include <gtest/gtest.h>

#include <set>

#include "fake_libmpv.h"
#include "fixtures/fixtures.h"
#include "playback/render_loop.h"

using namespace brisquelle;
using std::chrono::milliseconds;

namespace {

// Parking advances the manual clock, and delivers the libmpv callbacks scheduled on the way.
class VirtualWake final : public RenderWake {
public:
    VirtualWake(brisquelle::testing::ManualClock& clock, std::stop_source& stop, Instant stop_at)
        : clock_(clock), stop_(stop), stop_at_(stop_at) {}
    void park_for(Duration d) override {
        parks.push_back(d);
        const Instant until = clock_.now() + d;
        if (!callbacks.empty() && callbacks.front() <= until) {
            clock_.advance(callbacks.front() - clock_.now());
            callbacks.erase(callbacks.begin());
            fake_mpv::announce_frame();
        } else {
            clock_.advance(d);
        }
        if (clock_.now() >= stop_at_) stop_.request_stop();
    }
    std::vector<Instant> callbacks;
    std::vector<Duration> parks;

private:
    brisquelle::testing::ManualClock& clock_;
    std::stop_source& stop_;
    Instant stop_at_;
};

struct LoopRun {
    brisquelle::testing::ManualClock clock;
    std::stop_source stop;
    std::shared_ptr<RenderSlot> slot = std::make_shared<RenderSlot>();
    std::shared_ptr<TextChannel> errors = std::make_shared<TextChannel>();
    std::vector<Instant> render_times;

    void run(std::shared_ptr<VirtualWake> wake, std::shared_ptr<SoftwareRenderConfig> config) {
        auto lib = fake_mpv::binding();
        auto core = std::make_shared<MpvCore>(lib, lib->mpv_create());
        mpv_render_context* context = nullptr;
        ASSERT_EQ(lib->mpv_render_context_create(&context, core->handle(), nullptr), 0);
        run_software_render_loop(
            RenderLoopParts{errors, stop.get_token(), slot, config, wake, MpvRenderContext(core, context), &clock});
    }
};

std::shared_ptr<SoftwareRenderConfig> stable_config() {
    return std::make_shared<SoftwareRenderConfig>(SoftwareRenderMode{});
}

}  // namespace

TEST(RenderLoop, PacesRendersAndIdlesOncePerSecond) {
    fake_mpv::reset();
    LoopRun run;
    const Instant start = run.clock.now();
    fake_mpv::state().on_render = [&](int, int, std::uint8_t*) {
        run.render_times.push_back(run.clock.now());
        return 0;
    };
    auto wake = std::make_shared<VirtualWake>(run.clock, run.stop, start + std::chrono::seconds(3));
    wake->callbacks = {start + milliseconds(5)};  // the first frame is looked for at once, the next 5 ms later
    run.run(wake, stable_config());

    ASSERT_EQ(run.render_times.size(), 2u);
    EXPECT_EQ(run.render_times[0], start);
    EXPECT_EQ(run.render_times[1] - run.render_times[0], kRenderPeriod);
    // After the two frames only the one-second idle parks remain, and nothing more is rendered.
    EXPECT_EQ(wake->parks.back(), std::chrono::seconds(1));
    EXPECT_EQ(fake_mpv::state().contexts_alive, 0);
    EXPECT_EQ(fake_mpv::state().callback, nullptr);  // removed before the context was freed
    auto frame = run.slot->take();
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->width, 960u);
    EXPECT_EQ(frame->pixels->size(), 960u * 540 * 4);
}

TEST(RenderLoop, UpdateWithoutFrameBitRendersNothing) {
    fake_mpv::reset();
    fake_mpv::state().update_flags = 0;
    LoopRun run;
    auto wake = std::make_shared<VirtualWake>(run.clock, run.stop, run.clock.now() + std::chrono::seconds(2));
    run.run(wake, stable_config());
    EXPECT_TRUE(fake_mpv::state().render_sizes.empty());
    EXPECT_FALSE(run.slot->take());
}

TEST(RenderLoop, PublishesConvertedColoursAtTheRuleSize) {
    fake_mpv::reset();
    LoopRun run;
    fake_mpv::state().on_render = [](int w, int h, std::uint8_t* p) {
        for (int i = 0; i < w * h; ++i) p[4 * i] = 200, p[4 * i + 1] = 100, p[4 * i + 2] = 50, p[4 * i + 3] = 0xAB;
        return 0;
    };
    auto config = std::make_shared<SoftwareRenderConfig>(SoftwareRenderMode{SoftwareRenderMode::Kind::Ceiling, 720});
    config->video_size = pack_size({1920, 800});
    const Instant start = run.clock.now();
    auto wake = std::make_shared<VirtualWake>(run.clock, run.stop, start + milliseconds(100));
    wake->callbacks = {start + milliseconds(1), start + milliseconds(2)};
    run.run(wake, config);
    auto frame = run.slot->take();  // the newest of the frames; the older one was replaced
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->width, 1280u);
    EXPECT_EQ(frame->height, 532u);
    // Format_RGB32 words: bytes blue, green, red, 255.
    const auto* px = frame->pixels->data();
    EXPECT_EQ((std::vector<int>{px[0], px[1], px[2], px[3], px[4]}), (std::vector<int>{50, 100, 200, 255, 50}));
    EXPECT_FALSE(frame->capture);
}

// libmpv draws each frame into the buffer that the frame then carries to the window, without a copy, and a
// buffer is drawn into again only once no frame holds it.
TEST(RenderLoop, DrawsIntoTheFramesOwnBufferAndReusesItOnceReleased) {
    fake_mpv::reset();
    LoopRun run;
    std::vector<const std::uint8_t*> drawn;
    std::vector<VideoFrame> held;  // what the window holds, taken at each next render
    fake_mpv::state().on_render = [&](int, int, std::uint8_t* p) {
        if (auto frame = run.slot->take()) held.push_back(std::move(*frame));
        if (held.size() == 2) held.erase(held.begin());  // the window lets the older frame go
        drawn.push_back(p);
        return 0;
    };
    const Instant start = run.clock.now();
    auto wake = std::make_shared<VirtualWake>(run.clock, run.stop, start + std::chrono::seconds(1));
    wake->callbacks = {start + milliseconds(20), start + milliseconds(40), start + milliseconds(60)};
    run.run(wake, stable_config());
    ASSERT_EQ(drawn.size(), 4u);
    ASSERT_EQ(held.size(), 1u);
    auto last = run.slot->take();
    ASSERT_TRUE(last);
    EXPECT_EQ(held[0].pixels->data(), drawn[2]);
    EXPECT_EQ(last->pixels->data(), drawn[3]);
    // Frames 1 and 2 were still held (by the window or waiting for it) when frames 2 and 3 were drawn.
    EXPECT_EQ(std::set<const std::uint8_t*>(drawn.begin(), drawn.begin() + 3).size(), 3u);
    EXPECT_EQ(drawn[3], drawn[0]);  // the first frame's buffer, released before the fourth
}

TEST(RenderLoop, RenderFailureSendsOneMessageAndFreesTheContext) {
    fake_mpv::reset();
    fake_mpv::state().on_render = [](int, int, std::uint8_t*) { return -7; };
    LoopRun run;
    auto wake = std::make_shared<VirtualWake>(run.clock, run.stop, run.clock.now() + std::chrono::seconds(10));
    run.run(wake, stable_config());
    EXPECT_EQ(*run.errors->try_receive(),
              "Rendu vidéo logiciel : Erreur du lecteur (MPV -7) : valeur d’option refusée");
    EXPECT_FALSE(run.errors->try_receive());
    EXPECT_EQ(fake_mpv::state().contexts_alive, 0);
    EXPECT_EQ(fake_mpv::state().cores_alive, 0);  // the loop held the last share of the core
}
