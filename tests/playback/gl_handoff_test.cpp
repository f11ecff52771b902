// The OpenGL hand-off on the player's side, on the libmpv stand-in. The window's side is the product's own
// GlVideoState on a thread of its own with a stand-in OpenGL function table, so both halves of the hand-off are
// the real ones. The waits of the hand-off (3 s attach, 1 s detach) run on the slot's hand-moved clock: the cases
// that turn on those deadlines move it on in 100 ms steps.
//
// Every libmpv call that creates or frees something is logged in order: a render context must always be freed
// before its core is destroyed, and no core may outlive both its player and the window's context.

#include <gtest/gtest.h>

#include "gl_window_standin.h"
#include "playback/player.h"

using namespace brisquelle;
using namespace gl_standin;

namespace {

// ---- Per-test state ----

struct GlHandOff : ::testing::Test {
    int cores_before = 0, contexts_before = 0;
    void SetUp() override {
        fake_mpv::reset();
        reset_calls();
        std::lock_guard lock(fake_mpv::state().mutex);
        cores_before = fake_mpv::state().cores_alive;
        contexts_before = fake_mpv::state().contexts_alive;
    }
    void TearDown() override { open_gate(); }

    int cores() {
        std::lock_guard lock(fake_mpv::state().mutex);
        return fake_mpv::state().cores_alive - cores_before;
    }
    int contexts() {
        std::lock_guard lock(fake_mpv::state().mutex);
        return fake_mpv::state().contexts_alive - contexts_before;
    }
    static void arm_gate() {
        std::lock_guard lock(calls().mutex);
        calls().gate_armed = true;
    }
    static void open_gate() {
        {
            std::lock_guard lock(calls().mutex);
            calls().gate_open = true;
        }
        calls().changed.notify_all();
    }
    static bool wait_gate_entered() {
        std::unique_lock lock(calls().mutex);
        return calls().changed.wait_for(lock, kGenerous, [] { return calls().gate_entered; });
    }
    static bool wait_log_size(std::size_t n) {
        std::unique_lock lock(calls().mutex);
        return calls().changed.wait_for(lock, kGenerous, [&] { return calls().log.size() >= n; });
    }
    // Polls a condition that another thread makes true (a call is logged just before it takes effect).
    static bool eventually(const std::function<bool()>& condition) {
        const auto deadline = Steady::now() + kGenerous;
        while (!condition()) {
            if (Steady::now() >= deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

    // create_player on the OpenGL output, on the playback service's thread.
    struct Created {
        std::unique_ptr<Player> player;
        std::string error;
        bool ok() const { return player != nullptr; }
    };
    static std::future<Created> create_async(const std::shared_ptr<GlVideoSlot>& slot) {
        return std::async(std::launch::async, [slot] {
            StreamInfo stream;
            stream.video_url = "https://media.example/clip.mp4";
            auto made = create_player_with(logged_binding(), &stream, PlayerSettings{}, OpenGlOutput{slot});
            if (!made) return Created{nullptr, made.error().message};
            return Created{std::move(made).value(), ""};
        });
    }
    static Created create_now(const std::shared_ptr<GlVideoSlot>& slot) {
        auto created = create_async(slot);
        if (created.wait_for(kGenerous) != std::future_status::ready) return Created{nullptr, "create_player hangs"};
        return created.get();
    }
    // Moves the slot's clock on in 100 ms steps until `pending` is ready; the virtual time that took.
    template <class T>
    static Duration advance_until_ready(UiThread& ui, std::future<T>& pending) {
        const Instant start = slot_clock().now();
        for (int i = 0; i < 1000 && pending.wait_for(10ms) != std::future_status::ready; ++i) ui.advance(100ms);
        return slot_clock().now() - start;
    }
    static bool slot_idle(GlVideoSlot& slot) {
        std::lock_guard lock(slot.mutex);
        return !slot.pending && !slot.attached && !slot.detach_requested;
    }
};

const Log kFullLifetime = {"create", "render_context_create", "render_context_free", "terminate_destroy"};

}  // namespace

TEST_F(GlHandOff, AnsweredInTimeAttachesAndDetachesBeforeTheCoreGoes) {
    UiThread ui;
    auto created = create_now(ui.slot());
    ASSERT_TRUE(created.ok()) << created.error;
    std::unique_ptr<Player> player = std::move(created.player);
    EXPECT_TRUE(player->is_opengl());
    EXPECT_FALSE(player->render_thread.joinable());
    EXPECT_GE(ui.wakes(), 1);
    {
        std::lock_guard lock(ui.slot()->mutex);
        EXPECT_TRUE(ui.slot()->attached);
        EXPECT_FALSE(ui.slot()->pending);
    }
    EXPECT_EQ(call_log(), (Log{"create", "render_context_create"}));
    EXPECT_EQ(contexts(), 1);

    // The detach is answered well within 1 s: shut_down reports it, and the core goes after the context.
    EXPECT_TRUE(player->shut_down());
    EXPECT_EQ(call_log(), kFullLifetime);
    EXPECT_EQ(cores(), 0);
    EXPECT_EQ(contexts(), 0);
    EXPECT_TRUE(slot_idle(*ui.slot()));
    drop_player(std::move(player));  // nothing left to do twice
    EXPECT_EQ(call_log(), kFullLifetime);
}

// The window's X11 display reaches libmpv with the render context, for the interops of hardware decoding; a
// window without one gives none.
TEST_F(GlHandOff, TheRenderContextGetsTheWindowsX11Display) {
    int display = 0;  // any address stands for the display: the stand-in only passes it on
    {
        UiThread ui(true, &display);
        auto created = create_now(ui.slot());
        ASSERT_TRUE(created.ok()) << created.error;
        EXPECT_EQ(call_log(), (Log{"create", fmt::format("render_context_create x11-display={}",
                                                           static_cast<const void*>(&display))}));
        EXPECT_TRUE(created.player->shut_down());
    }
    reset_calls();
    UiThread ui;
    auto created = create_now(ui.slot());
    ASSERT_TRUE(created.ok()) << created.error;
    EXPECT_EQ(call_log(), (Log{"create", "render_context_create"}));
    EXPECT_TRUE(created.player->shut_down());
}

// Answers that arrive in time and fail: the creation fails with the UI thread's text, the core is destroyed,
// and nothing stays in the slot. A window without OpenGL fails at once, without waking the UI thread.
TEST_F(GlHandOff, FailedAnswersAndTheSetupErrorFailTheCreationWithTheirText) {
    struct Case {
        const char* name;
        bool native_opengl;
        int refuse;
        bool setup_error;
        std::string text;
        Log log;
    };
    const std::vector<Case> cases = {
        {"context refused", true, -13, false,
         "Création du contexte vidéo OpenGL : Erreur du lecteur (MPV -13) : échec du chargement",
         {"create", "render_context_create refused", "terminate_destroy"}},
        {"graphics interface not OpenGL at the request", false, 0, false, kGlNotOpenGlText,
         {"create", "terminate_destroy"}},
        {"setup error stored by the window", true, 0, true, kGlNotOpenGlText, {"create", "terminate_destroy"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        {
            std::lock_guard lock(calls().mutex);
            calls().refuse_context = c.refuse;
        }
        UiThread ui(c.native_opengl);
        if (c.setup_error) {
            std::lock_guard lock(ui.slot()->mutex);
            ui.slot()->setup_error = c.text;
        }
        // The slot's clock stands still: only an answer can end the wait.
        auto created = create_now(ui.slot());
        ASSERT_FALSE(created.ok());
        EXPECT_EQ(created.error, c.text);
        // The window thread may drop the last share of the core just after the answer.
        EXPECT_TRUE(eventually([&] { return cores() == 0; }));
        EXPECT_EQ(call_log(), c.log);
        EXPECT_EQ(contexts(), 0);
        EXPECT_TRUE(slot_idle(*ui.slot()));
        {
            std::lock_guard lock(ui.slot()->mutex);
            EXPECT_FALSE(ui.slot()->create_error) << "the answer was taken out";
        }
        if (c.setup_error) {
            EXPECT_EQ(ui.wakes(), 0);
        }
    }
}

TEST_F(GlHandOff, RequestNeverTakenTimesOutAfterThreeSecondsAndIsWithdrawn) {
    UiThread ui;
    ui.serve(false);
    std::weak_ptr<MpvCore> requested;
    auto created = create_async(ui.slot());
    // The core travels in the pending request: keep an eye on it without holding it.
    const auto deadline = Steady::now() + kGenerous;
    while (requested.expired() && Steady::now() < deadline) {
        {
            std::lock_guard lock(ui.slot()->mutex);
            if (ui.slot()->pending) requested = ui.slot()->pending->core;
        }
        std::this_thread::sleep_for(1ms);
    }
    ASSERT_FALSE(requested.expired());
    // The player wakes the UI thread just after it posts the request.
    ASSERT_TRUE(eventually([&] { return ui.first_wake().has_value(); }));
    EXPECT_EQ(*ui.first_wake(), slot_clock().now());
    const Duration waited = advance_until_ready(ui, created);
    ASSERT_EQ(created.wait_for(0s), std::future_status::ready);
    auto result = created.get();
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error, kGlAttachTimeoutText);
    EXPECT_GE(waited, kGlAttachWait);
    EXPECT_LT(waited, 2 * kGlAttachWait) << "one wait only: the request was never taken";
    EXPECT_TRUE(requested.expired());
    EXPECT_TRUE(slot_idle(*ui.slot()));
    EXPECT_EQ(call_log(), (Log{"create", "terminate_destroy"}));
    EXPECT_EQ(cores(), 0);

    // The UI thread that comes back finds nothing to create.
    ui.serve(true);
    ui.run([](GlVideoState&) {});
    ui.run([](GlVideoState&) {});
    EXPECT_EQ(contexts(), 0);
    EXPECT_EQ(call_log(), (Log{"create", "terminate_destroy"}));
}

// The UI thread took the request before the deadline and is still creating the context when it passes. The
// player must not be destroyed under that creation: it waits for the answer and takes the late context back.
TEST_F(GlHandOff, RequestTakenAndAnsweredLateIsDetachedBeforeTheCoreGoes) {
    struct Case {
        const char* name;
        bool ui_detaches;  // the UI thread serves the detach request that follows the late answer
    };
    for (const Case c : {Case{"detached at once", true}, Case{"never detached", false}}) {
        SCOPED_TRACE(c.name);
        SetUp();
        arm_gate();
        UiThread ui;
        auto created = create_async(ui.slot());
        ASSERT_TRUE(wait_gate_entered());
        // The UI thread may have taken the request on a redraw of its own before the player's wake-up came.
        ASSERT_TRUE(eventually([&] { return ui.first_wake().has_value(); }));
        // Past the 3 s deadline, and well before the second 3 s wait for the answer ends.
        ui.advance(kGlAttachWait + 1500ms);
        EXPECT_EQ(created.wait_for(100ms), std::future_status::timeout) << "gave up while the answer may come";
        EXPECT_EQ(call_log(), (Log{"create"})) << "destroyed while the UI thread may create its context";
        EXPECT_EQ(cores(), 1);
        if (!c.ui_detaches) ui.serve(false);
        open_gate();
        if (!c.ui_detaches) {
            // The late context got attached; the player asks for its release, which nobody serves within 1 s.
            ASSERT_TRUE(eventually([&] {
                std::lock_guard lock(ui.slot()->mutex);
                return ui.slot()->detach_requested;
            }));
            ui.advance(kGlDetachWait);
        }
        ASSERT_EQ(created.wait_for(kGenerous), std::future_status::ready);
        auto result = created.get();
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error, kGlAttachTimeoutText);
        if (c.ui_detaches) {
            EXPECT_EQ(call_log(), kFullLifetime);
            EXPECT_TRUE(slot_idle(*ui.slot()));
        } else {
            // The core lives on in the window's context, and goes only after it.
            EXPECT_EQ(call_log(), (Log{"create", "render_context_create"}));
            EXPECT_EQ(cores(), 1);
            ui.run([](GlVideoState& s) { s.release_gl_video_context(); });
            EXPECT_EQ(call_log(), kFullLifetime);
        }
        EXPECT_EQ(cores(), 0);
        EXPECT_EQ(contexts(), 0);
    }
}

// The UI thread took the request and answers only after both waits (3 s + 3 s) are over: the player has failed
// and is gone, the core lives on in the request, and the late context is freed before its core, at the latest
// when the next request replaces it.
TEST_F(GlHandOff, AnswerAfterBothWaitsKeepsTheCoreUntilTheLateContextIsFreed) {
    arm_gate();
    UiThread ui;
    auto created = create_async(ui.slot());
    ASSERT_TRUE(wait_gate_entered());
    const Duration waited = advance_until_ready(ui, created);
    ASSERT_EQ(created.wait_for(0s), std::future_status::ready);
    auto result = created.get();
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error, kGlAttachTimeoutText);
    EXPECT_GE(waited, 2 * kGlAttachWait);
    EXPECT_EQ(call_log(), (Log{"create"}));
    EXPECT_EQ(cores(), 1);  // held by the request the UI thread is serving

    open_gate();
    ASSERT_TRUE(wait_log_size(2));
    {
        std::lock_guard lock(calls().mutex);
        calls().gate_armed = false;
    }
    // A next player: its request first frees the late context (and with it the first core), then attaches.
    auto next = create_now(ui.slot());
    ASSERT_TRUE(next.ok()) << next.error;
    EXPECT_EQ(call_log(), (Log{"create", "render_context_create", "create", "render_context_free",
                               "terminate_destroy", "render_context_create"}));
    EXPECT_EQ(cores(), 1);
    EXPECT_EQ(contexts(), 1);
    drop_player(std::move(next.player));
    EXPECT_EQ(cores(), 0);
    EXPECT_EQ(contexts(), 0);
}

// The next player asks while the UI thread is still making the late context of the one that gave up: that late
// answer is not the next player's, which waits for its own context, made after the late one is freed.
TEST_F(GlHandOff, LateAnswerMadeWhileTheNextPlayerAsksIsNotItsAnswer) {
    arm_gate();
    UiThread ui;
    auto created = create_async(ui.slot());
    ASSERT_TRUE(wait_gate_entered());
    advance_until_ready(ui, created);
    ASSERT_FALSE(created.get().ok());
    {
        std::lock_guard lock(calls().mutex);
        calls().gate_armed = false;  // the UI thread stays inside the late creation until the gate opens
    }
    ui.serve(false);  // once the late creation is over
    auto next = create_async(ui.slot());
    ASSERT_TRUE(eventually([&] {
        std::lock_guard lock(ui.slot()->mutex);
        return ui.slot()->pending.has_value();
    }));
    open_gate();
    ui.run([](GlVideoState&) {});  // the late creation is over
    {
        std::lock_guard lock(ui.slot()->mutex);
        EXPECT_FALSE(ui.slot()->attached);
        EXPECT_TRUE(ui.slot()->pending.has_value());
    }
    EXPECT_EQ(next.wait_for(0s), std::future_status::timeout);
    ui.serve(true);
    ASSERT_EQ(next.wait_for(kGenerous), std::future_status::ready);
    auto made = next.get();
    ASSERT_TRUE(made.ok()) << made.error;
    EXPECT_EQ(call_log(), (Log{"create", "create", "render_context_create", "render_context_free",
                               "terminate_destroy", "render_context_create"}));
    EXPECT_EQ(cores(), 1);
    EXPECT_EQ(contexts(), 1);
    drop_player(std::move(made.player));
    EXPECT_EQ(cores(), 0);
    EXPECT_EQ(contexts(), 0);
}

TEST_F(GlHandOff, DetachNotAnsweredWithinOneSecondLeavesTheCoreToTheWindow) {
    UiThread ui;
    auto created = create_now(ui.slot());
    ASSERT_TRUE(created.ok()) << created.error;
    std::unique_ptr<Player> player = std::move(created.player);
    ui.serve(false);
    const int wakes = ui.wakes();
    auto shut = std::async(std::launch::async, [&] { return player->shut_down(); });
    const Duration waited = advance_until_ready(ui, shut);
    ASSERT_EQ(shut.wait_for(0s), std::future_status::ready);
    EXPECT_FALSE(shut.get());
    EXPECT_GE(waited, kGlDetachWait);
    EXPECT_LT(waited, 2 * kGlDetachWait);
    EXPECT_GT(ui.wakes(), wakes) << "the detach request wakes the UI thread";
    EXPECT_EQ(player->core, nullptr);
    EXPECT_EQ(call_log(), (Log{"create", "render_context_create"}));
    EXPECT_EQ(cores(), 1);
    EXPECT_TRUE(player->shut_down()) << "idempotent";
    drop_player(std::move(player));

    // The UI thread comes back, serves the detach still requested, and only then does the core go.
    ui.serve(true);
    ASSERT_TRUE(wait_log_size(4));
    EXPECT_EQ(call_log(), kFullLifetime);
    EXPECT_TRUE(eventually([&] { return cores() == 0; }));
    EXPECT_TRUE(eventually([&] { return slot_idle(*ui.slot()); }));
}
