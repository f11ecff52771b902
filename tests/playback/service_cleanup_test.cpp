// The playback service's error clean-up on the libmpv stand-in: a software player that reported an error in a
// pass is destroyed at the end of that pass (after the pass's other work), an OpenGL player stays and is
// re-pointed by the next stream. The OpenGL window is the product's GlVideoState on its own thread.

#include <gtest/gtest.h>

#include "fixtures/fixtures.h"
#include "gl_window_standin.h"
#include "service_run.h"
#include "playback/playback_service.h"

using namespace brisquelle;
using namespace gl_standin;
using Words = std::vector<std::string>;
using namespace std::chrono_literals;

namespace {

struct ServiceRun : service_test::ServiceRun {
    explicit ServiceRun(std::shared_ptr<GlVideoSlot> gl_slot = nullptr)
        : service_test::ServiceRun([] { return Result<LibMpvRef>(logged_binding()); }, std::move(gl_slot)) {}
};

StreamInfo stream(const std::string& url, std::vector<std::string> headers = {"Referer: https://www.youtube.com/"}) {
    StreamInfo s;
    s.video_url = url;
    s.headers = std::move(headers);
    s.qualities = {"Auto"};
    return s;
}

request::Open open(std::uint64_t session, StreamInfo s) { return request::Open{std::move(s), session, 0, 70}; }

struct Baseline {
    int cores = 0, contexts = 0;
    Baseline() {
        fake_mpv::reset();
        reset_calls();
        std::lock_guard lock(fake_mpv::state().mutex);
        cores = fake_mpv::state().cores_alive;
        contexts = fake_mpv::state().contexts_alive;
    }
    int cores_alive() const {
        std::lock_guard lock(fake_mpv::state().mutex);
        return fake_mpv::state().cores_alive - cores;
    }
};

bool wait_for_log(const std::string& entry) {
    std::unique_lock lock(calls().mutex);
    return calls().changed.wait_for(lock, kGenerous, [&] {
        return std::find(calls().log.begin(), calls().log.end(), entry) != calls().log.end();
    });
}

template <class E>
bool is(const PlaybackEvent& e) {
    return std::holds_alternative<E>(e);
}

}  // namespace

TEST(ServiceCleanup, RenderFailureReportsOnceAndDropsTheSoftwarePlayerAtTheEndOfThePass) {
    Baseline baseline;
    // The first render fails once the test lets it.
    std::promise<void> fail;
    std::shared_future<void> failing = fail.get_future().share();
    fake_mpv::state().on_render = [failing](int, int, std::uint8_t*) {
        failing.wait_for(2 * kGenerous);
        return -1;
    };
    ServiceRun run;
    auto events = run.pass({open(1, stream("https://media.example/a.mp4"))});
    ASSERT_EQ(events.size(), 1u);
    EXPECT_FALSE(std::get<event::PlayerReady>(events[0]).reused);

    // The render thread reports the failure and frees its context before it ends.
    fail.set_value();
    ASSERT_TRUE(wait_for_log("render_context_free"));
    EXPECT_EQ(call_log(), (Log{"create", "render_context_create", "render_context_free"}));
    fake_mpv::push_event(MPV_EVENT_FILE_LOADED);
    events = run.pass();
    // The pass still relays the player's events after the render error; the player goes at its end.
    ASSERT_EQ(events.size(), 2u);
    ASSERT_TRUE(is<event::Error>(events[0]));
    EXPECT_EQ(std::get<event::Error>(events[0]).session, 1u);
    EXPECT_EQ(std::get<event::Error>(events[0]).message,
              "Rendu vidéo logiciel : Erreur du lecteur (MPV -1) : file d’évènements pleine");
    EXPECT_TRUE(is<event::Loaded>(events[1]));
    EXPECT_FALSE(run.service->has_player());
    EXPECT_EQ(call_log(), (Log{"create", "render_context_create", "render_context_free", "terminate_destroy"}));
    EXPECT_EQ(baseline.cores_alive(), 0);

    // One error, once: the next passes are quiet, and the same stream gets a new player.
    EXPECT_TRUE(run.pass().empty());
    fake_mpv::state().on_render = nullptr;
    events = run.pass({open(2, stream("https://media.example/a.mp4"))});
    ASSERT_EQ(events.size(), 1u);
    EXPECT_FALSE(std::get<event::PlayerReady>(events[0]).reused);
    EXPECT_EQ(baseline.cores_alive(), 1);
}

// A failed file is an error of the pass: the software player is destroyed, the OpenGL player stays with its
// window context and is re-pointed to the next stream.
TEST(ServiceCleanup, PlaybackErrorDropsOnlyASoftwarePlayer) {
    const std::string failure =
        "Lecture interrompue : Erreur du lecteur (MPV -13) : échec du chargement. Vérifiez la connexion et les codecs, "
        "puis réessayez.";
    for (const bool opengl : {false, true}) {
        SCOPED_TRACE(opengl ? "OpenGL output" : "software output");
        Baseline baseline;
        fake_mpv::state().update_flags = 0;  // no frame for a software render thread
        std::optional<UiThread> ui;
        if (opengl) ui.emplace();
        ServiceRun run(opengl ? ui->slot() : nullptr);
        ASSERT_EQ(run.pass({open(1, stream("https://media.example/a.mp4"))}).size(), 1u);
        ASSERT_EQ(run.service->has_player(), true);

        fake_mpv::push_end_file(MPV_END_FILE_REASON_ERROR, -13);
        auto events = run.pass();
        ASSERT_EQ(events.size(), 1u);
        ASSERT_TRUE(is<event::Error>(events[0]));
        EXPECT_EQ(std::get<event::Error>(events[0]).message, failure);
        EXPECT_EQ(run.service->has_player(), opengl);
        EXPECT_EQ(baseline.cores_alive(), opengl ? 1 : 0);
        if (!opengl) {
            EXPECT_EQ(call_log(), (Log{"create", "render_context_create", "render_context_free", "terminate_destroy"}));
            continue;
        }
        // The next stream re-points the same core: its own audio and header lists replace the old ones.
        {
            std::lock_guard lock(fake_mpv::state().mutex);
            fake_mpv::state().options.clear();
            fake_mpv::state().commands.clear();
        }
        events = run.pass({open(2, stream("https://media.example/b.mp4", {"User-Agent: BrisquelleTest/1"}))});
        ASSERT_EQ(events.size(), 1u);
        EXPECT_TRUE(std::get<event::PlayerReady>(events[0]).reused);
        {
            std::lock_guard lock(fake_mpv::state().mutex);
            EXPECT_EQ(fake_mpv::state().options,
                      (std::vector<std::pair<std::string, std::string>>{
                          {"audio-files", "[]"}, {"http-header-fields", "[User-Agent: BrisquelleTest/1]"}}));
            ASSERT_FALSE(fake_mpv::state().commands.empty());
            EXPECT_EQ(fake_mpv::state().commands.back(),
                      (Words{"loadfile", "https://media.example/b.mp4", "replace", "start=0"}));
        }
        EXPECT_EQ(call_log(), (Log{"create", "render_context_create"}));
        // Shutdown drops it: the window's context is freed before the core.
        run.parts.requests->send(request::Shutdown{});
        EXPECT_FALSE(run.service->pass());
        EXPECT_EQ(call_log(), (Log{"create", "render_context_create", "render_context_free", "terminate_destroy"}));
        EXPECT_EQ(baseline.cores_alive(), 0);
    }
}

// A Close keeps the OpenGL player for the next video; left alone for the idle time, it goes with its window
// context as a stopped player does, and the service then waits for nothing. The next video makes a new one.
TEST(ServiceCleanup, AKeptOpenGlPlayerGoesAfterTheIdleTime) {
    Baseline baseline;
    fake_mpv::state().update_flags = 0;
    UiThread ui;
    ServiceRun run(ui.slot());
    const auto closed = [](const std::vector<PlaybackEvent>& events) {
        return std::count_if(events.begin(), events.end(), [](const PlaybackEvent& e) { return is<event::Closed>(e); });
    };
    ASSERT_FALSE(std::get<event::PlayerReady>(run.pass({open(1, stream("https://media.example/a.mp4"))}).at(0)).reused);
    EXPECT_EQ(closed(run.pass({request::Close{1}})), 1);
    ASSERT_TRUE(run.service->has_player());
    EXPECT_EQ(run.service->idle_wait(run.clock.now()), Duration(300s));

    run.clock.advance(299s);
    EXPECT_EQ(closed(run.pass()), 0);
    EXPECT_TRUE(run.service->has_player());
    run.clock.advance(1s);
    EXPECT_EQ(closed(run.pass()), 0);  // its Close had its answer
    EXPECT_FALSE(run.service->has_player());
    EXPECT_EQ(call_log(), (Log{"create", "render_context_create", "render_context_free", "terminate_destroy"}));
    EXPECT_EQ(baseline.cores_alive(), 0);
    EXPECT_EQ(run.service->idle_wait(run.clock.now()), std::nullopt);

    ASSERT_FALSE(std::get<event::PlayerReady>(run.pass({open(2, stream("https://media.example/b.mp4"))}).at(0)).reused);
    EXPECT_EQ(baseline.cores_alive(), 1);
    run.parts.requests->send(request::Shutdown{});
    EXPECT_FALSE(run.service->pass());
}
