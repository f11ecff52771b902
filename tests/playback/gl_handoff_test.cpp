// The OpenGL hand-off on the player's side, on the libmpv stand-in. The window's side is the product's own
// GlVideoState on a thread of its own with a stand-in OpenGL function table, so both halves of the hand-off are
// the real ones. The waits of the hand-off run on the steady clock (3 s attach, 1 s detach): the cases that turn
// on those deadlines wait for them in real time, with margins of more than a second on each side.
//
// Every libmpv call that creates or frees something is logged in order: a render context must always be freed
// before its core is destroyed, and no core may outlive both its player and the window's context.

#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glext.h>

#include <deque>
#include <future>
#include <map>
#include <thread>

#include "fake_libmpv.h"
#include "playback/gl_video.h"
#include "playback/player.h"

using namespace brisquelle;
using namespace std::chrono_literals;
using Log = std::vector<std::string>;
using Steady = std::chrono::steady_clock;

namespace {

constexpr auto kGenerous = 20s;  // no step below takes longer unless the code under test hangs

// ---- The stand-in binding with a call log and a gate in front of render context creation ----

struct Calls {
    std::mutex mutex;
    std::condition_variable changed;
    Log log;
    bool gate_armed = false;     // render context creation waits for `gate_open`
    bool gate_entered = false;   // the UI thread is inside mpv_render_context_create
    bool gate_open = false;
    int refuse_context = 0;      // a negative status makes mpv_render_context_create fail with it
};
Calls& calls() {
    static Calls c;
    return c;
}
const LibMpv* fake() {
    static const LibMpvRef lib = fake_mpv::binding();
    return lib.get();
}
void note(std::string entry) {
    {
        std::lock_guard lock(calls().mutex);
        calls().log.push_back(std::move(entry));
    }
    calls().changed.notify_all();
}

mpv_handle* logged_create() {
    note("create");
    return fake()->mpv_create();
}
void logged_terminate_destroy(mpv_handle* handle) {
    note("terminate_destroy");
    fake()->mpv_terminate_destroy(handle);
}
int logged_context_create(mpv_render_context** out, mpv_handle* handle, mpv_render_param* params) {
    int refuse = 0;
    {
        std::unique_lock lock(calls().mutex);
        if (calls().gate_armed) {
            calls().gate_entered = true;
            calls().changed.notify_all();
            calls().changed.wait_for(lock, 2 * kGenerous, [] { return calls().gate_open; });
        }
        refuse = calls().refuse_context;
    }
    if (refuse < 0) {
        note("render_context_create refused");
        return refuse;
    }
    note("render_context_create");
    return fake()->mpv_render_context_create(out, handle, params);
}
void logged_context_free(mpv_render_context* context) {
    note("render_context_free");
    fake()->mpv_render_context_free(context);
}
// The stand-in's own render reads software parameters; an OpenGL render only has to succeed.
int opengl_render(mpv_render_context*, mpv_render_param*) { return 0; }

LibMpvRef logged_binding() {
    auto lib = std::make_shared<LibMpv>(*fake());
    lib->mpv_create = logged_create;
    lib->mpv_terminate_destroy = logged_terminate_destroy;
    lib->mpv_render_context_create = logged_context_create;
    lib->mpv_render_context_free = logged_context_free;
    lib->mpv_render_context_render = opengl_render;
    return lib;
}

Log call_log() {
    std::lock_guard lock(calls().mutex);
    return calls().log;
}

// ---- A stand-in OpenGL function table, enough for GlVideoState's target and render ----

void* gl_lookup(const char* name) {
    static const std::map<std::string, void*> table = {
        {"glGetString", reinterpret_cast<void*>(+[](GLenum) -> const GLubyte* {
             return reinterpret_cast<const GLubyte*>("stand-in");
         })},
        {"glGenTextures", reinterpret_cast<void*>(+[](GLsizei, GLuint* names) { *names = 7; })},
        {"glDeleteTextures", reinterpret_cast<void*>(+[](GLsizei, const GLuint*) {})},
        {"glBindTexture", reinterpret_cast<void*>(+[](GLenum, GLuint) {})},
        {"glTexImage2D", reinterpret_cast<void*>(
                             +[](GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const void*) {})},
        {"glTexParameteri", reinterpret_cast<void*>(+[](GLenum, GLenum, GLint) {})},
        {"glGenFramebuffers", reinterpret_cast<void*>(+[](GLsizei, GLuint* names) { *names = 9; })},
        {"glDeleteFramebuffers", reinterpret_cast<void*>(+[](GLsizei, const GLuint*) {})},
        {"glBindFramebuffer", reinterpret_cast<void*>(+[](GLenum, GLuint) {})},
        {"glFramebufferTexture2D", reinterpret_cast<void*>(+[](GLenum, GLenum, GLenum, GLuint, GLint) {})},
        {"glCheckFramebufferStatus", reinterpret_cast<void*>(+[](GLenum) -> GLenum { return GL_FRAMEBUFFER_COMPLETE; })},
        {"glDisable", reinterpret_cast<void*>(+[](GLenum) {})},
        {"glColorMask", reinterpret_cast<void*>(+[](GLboolean, GLboolean, GLboolean, GLboolean) {})},
        {"glUseProgram", reinterpret_cast<void*>(+[](GLuint) {})},
        {"glBindVertexArray", reinterpret_cast<void*>(+[](GLuint) {})},
        {"glBindBuffer", reinterpret_cast<void*>(+[](GLenum, GLuint) {})},
        {"glActiveTexture", reinterpret_cast<void*>(+[](GLenum) {})},
        {"glPixelStorei", reinterpret_cast<void*>(+[](GLenum, GLint) {})},
    };
    auto it = table.find(name);
    return it == table.end() ? nullptr : it->second;
}

// ---- The window's UI thread: serves the slot in its before-rendering phase whenever it is woken ----

class UiThread {
public:
    explicit UiThread(bool native_opengl = true) : slot_(std::make_shared<GlVideoSlot>()) {
        inputs_.native_opengl = native_opengl;
        inputs_.rect_width = 320;
        inputs_.rect_height = 180;
        slot_->wake = [this] {
            {
                std::lock_guard lock(mutex_);
                if (!first_wake_) first_wake_ = Steady::now();
                ++wakes_;
                woken_ = true;
            }
            changed_.notify_all();
        };
        state_ = std::make_unique<GlVideoState>(slot_, nullptr);
        state_->rendering_setup(true, gl_lookup, 1);
        thread_ = std::thread([this] { loop(); });
    }
    ~UiThread() {
        {
            std::lock_guard lock(mutex_);
            quit_ = true;
        }
        changed_.notify_all();
        thread_.join();
        state_.reset();  // the window's teardown frees what is still attached
    }

    const std::shared_ptr<GlVideoSlot>& slot() const { return slot_; }
    // While false the UI thread is busy elsewhere and takes no request.
    void serve(bool on) {
        std::lock_guard lock(mutex_);
        serving_ = on;
    }
    // Runs `task` on the UI thread and waits for it.
    void run(std::function<void(GlVideoState&)> task) {
        auto done = std::make_shared<std::promise<void>>();
        auto finished = done->get_future();
        {
            std::lock_guard lock(mutex_);
            tasks_.push_back([task = std::move(task), done](GlVideoState& s) {
                task(s);
                done->set_value();
            });
        }
        changed_.notify_all();
        ASSERT_EQ(finished.wait_for(kGenerous), std::future_status::ready);
    }
    int wakes() {
        std::lock_guard lock(mutex_);
        return wakes_;
    }
    std::optional<Steady::time_point> first_wake() {
        std::lock_guard lock(mutex_);
        return first_wake_;
    }

private:
    void loop() {
        std::unique_lock lock(mutex_);
        while (!quit_) {
            // A window redraws now and then without being woken too; the wake-up makes it prompt.
            changed_.wait_for(lock, 5ms, [&] { return woken_ || quit_ || !tasks_.empty(); });
            woken_ = false;
            auto tasks = std::exchange(tasks_, {});
            const bool serving = serving_;
            lock.unlock();
            for (auto& task : tasks) task(*state_);
            if (serving) {
                if (auto target = state_->before_rendering(inputs_, shown_)) shown_ = target;
            }
            lock.lock();
        }
    }

    std::shared_ptr<GlVideoSlot> slot_;
    GlFrameInputs inputs_;
    std::optional<VideoTarget> shown_;
    std::unique_ptr<GlVideoState> state_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::function<void(GlVideoState&)>> tasks_;
    bool woken_ = false, quit_ = false, serving_ = true;
    int wakes_ = 0;
    std::optional<Steady::time_point> first_wake_;
    std::thread thread_;
};

// ---- Per-test state ----

struct GlHandOff : ::testing::Test {
    int cores_before = 0, contexts_before = 0;
    void SetUp() override {
        fake_mpv::reset();
        {
            std::lock_guard lock(calls().mutex);
            calls().log.clear();
            calls().gate_armed = calls().gate_entered = calls().gate_open = false;
            calls().refuse_context = 0;
        }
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

    // create_player on the OpenGL output, on the playback service's thread.
    static std::future<Result<std::unique_ptr<Player>>> create_async(const std::shared_ptr<GlVideoSlot>& slot) {
        return std::async(std::launch::async, [slot] {
            StreamInfo stream;
            stream.video_url = "https://media.example/clip.mp4";
            return create_player_with(logged_binding(), &stream, PlayerSettings{}, OpenGlOutput{slot});
        });
    }
    static Result<std::unique_ptr<Player>> create_now(const std::shared_ptr<GlVideoSlot>& slot) {
        auto created = create_async(slot);
        if (created.wait_for(kGenerous) != std::future_status::ready) return error("create_player hangs");
        return created.get();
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
    ASSERT_TRUE(created.ok()) << created.error().message;
    std::unique_ptr<Player> player = std::move(created).value();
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
         "Création du contexte vidéo OpenGL : Erreur du lecteur (MPV -13) : fake error",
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
        const auto start = Steady::now();
        auto created = create_now(ui.slot());
        ASSERT_FALSE(created.ok());
        EXPECT_EQ(created.error().message, c.text);
        EXPECT_LT(Steady::now() - start, kGlAttachWait);  // an answer, not a time-out
        EXPECT_EQ(call_log(), c.log);
        EXPECT_EQ(cores(), 0);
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
    ASSERT_EQ(created.wait_for(kGenerous), std::future_status::ready);
    auto result = created.get();
    const auto failed_at = Steady::now();
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().message, kGlAttachTimeoutText);
    ASSERT_TRUE(ui.first_wake());
    EXPECT_GE(failed_at - *ui.first_wake(), kGlAttachWait);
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
        ASSERT_TRUE(ui.first_wake());
        // Past the 3 s deadline by a wide margin, and well before the second 3 s wait for the answer ends.
        std::this_thread::sleep_until(*ui.first_wake() + kGlAttachWait + 1500ms);
        EXPECT_EQ(call_log(), (Log{"create"})) << "destroyed while the UI thread may create its context";
        EXPECT_EQ(cores(), 1);
        if (!c.ui_detaches) ui.serve(false);
        open_gate();
        ASSERT_EQ(created.wait_for(kGenerous), std::future_status::ready);
        auto result = created.get();
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error().message, kGlAttachTimeoutText);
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
    ASSERT_EQ(created.wait_for(kGenerous), std::future_status::ready);
    auto result = created.get();
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().message, kGlAttachTimeoutText);
    ASSERT_TRUE(ui.first_wake());
    EXPECT_GE(Steady::now() - *ui.first_wake(), 2 * kGlAttachWait);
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
    ASSERT_TRUE(next.ok()) << next.error().message;
    EXPECT_EQ(call_log(), (Log{"create", "render_context_create", "create", "render_context_free",
                               "terminate_destroy", "render_context_create"}));
    EXPECT_EQ(cores(), 1);
    EXPECT_EQ(contexts(), 1);
    drop_player(std::move(next).value());
    EXPECT_EQ(cores(), 0);
    EXPECT_EQ(contexts(), 0);
}

TEST_F(GlHandOff, DetachNotAnsweredWithinOneSecondLeavesTheCoreToTheWindow) {
    UiThread ui;
    auto created = create_now(ui.slot());
    ASSERT_TRUE(created.ok()) << created.error().message;
    std::unique_ptr<Player> player = std::move(created).value();
    ui.serve(false);
    const int wakes = ui.wakes();
    const auto start = Steady::now();
    EXPECT_FALSE(player->shut_down());
    const auto waited = Steady::now() - start;
    EXPECT_GE(waited, kGlDetachWait);
    EXPECT_LT(waited, kGlDetachWait + 5s);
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
    EXPECT_EQ(cores(), 0);
    EXPECT_TRUE(slot_idle(*ui.slot()));
}
