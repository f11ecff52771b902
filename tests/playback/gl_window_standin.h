#pragma once
// The window's side of the OpenGL hand-off for tests on the libmpv stand-in: the product's GlVideoState on a
// thread of its own with a stand-in OpenGL function table, and a binding that logs every libmpv call that creates
// or frees something, with a gate in front of render context creation.

#include <GL/gl.h>
#include <GL/glext.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "fake_libmpv.h"
#include "fixtures/fixtures.h"
#include "playback/gl_video.h"

namespace gl_standin {

using namespace brisquelle;
using namespace std::chrono_literals;
using Log = std::vector<std::string>;
using Steady = std::chrono::steady_clock;

inline constexpr auto kGenerous = 20s;  // no step takes longer unless the code under test hangs

// The clock of every stand-in window's slot: the hand-off's waits run in virtual time, moved by UiThread::advance.
inline brisquelle::testing::ManualClock& slot_clock() {
    static brisquelle::testing::ManualClock clock;
    return clock;
}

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
inline Calls& calls() {
    static Calls c;
    return c;
}
inline const LibMpv* fake() {
    static const LibMpvRef lib = fake_mpv::binding();
    return lib.get();
}
inline void note(std::string entry) {
    {
        std::lock_guard lock(calls().mutex);
        calls().log.push_back(std::move(entry));
    }
    calls().changed.notify_all();
}

inline mpv_handle* logged_create() {
    note("create");
    return fake()->mpv_create();
}
// Frees and destroys are logged once done, so that a test which saw the entry also sees its effect.
inline void logged_terminate_destroy(mpv_handle* handle) {
    fake()->mpv_terminate_destroy(handle);
    note("terminate_destroy");
}
inline int logged_context_create(mpv_render_context** out, mpv_handle* handle, mpv_render_param* params) {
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
    std::string entry = "render_context_create";
    for (mpv_render_param* p = params; p->type != MPV_RENDER_PARAM_INVALID; ++p) {
        if (p->type == MPV_RENDER_PARAM_X11_DISPLAY) entry += fmt::format(" x11-display={}", p->data);
    }
    note(std::move(entry));
    return fake()->mpv_render_context_create(out, handle, params);
}
inline void logged_context_free(mpv_render_context* context) {
    fake()->mpv_render_context_free(context);
    note("render_context_free");
}
// The stand-in's own render reads software parameters; an OpenGL render (without them) only has to succeed.
inline int any_render(mpv_render_context* context, mpv_render_param* params) {
    for (mpv_render_param* p = params; p->type != MPV_RENDER_PARAM_INVALID; ++p) {
        if (p->type == MPV_RENDER_PARAM_SW_SIZE) return fake()->mpv_render_context_render(context, params);
    }
    return 0;
}

inline LibMpvRef logged_binding() {
    auto lib = std::make_shared<LibMpv>(*fake());
    lib->mpv_create = logged_create;
    lib->mpv_terminate_destroy = logged_terminate_destroy;
    lib->mpv_render_context_create = logged_context_create;
    lib->mpv_render_context_free = logged_context_free;
    lib->mpv_render_context_render = any_render;
    return lib;
}

inline Log call_log() {
    std::lock_guard lock(calls().mutex);
    return calls().log;
}

// ---- A stand-in OpenGL function table, enough for GlVideoState's target and render ----

inline void* gl_lookup(const char* name) {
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
        {"glClearColor", reinterpret_cast<void*>(+[](GLfloat, GLfloat, GLfloat, GLfloat) {})},
        {"glClear", reinterpret_cast<void*>(+[](GLbitfield) {})},
    };
    auto it = table.find(name);
    return it == table.end() ? nullptr : it->second;
}

// ---- The window's UI thread: serves the slot in its before-rendering phase whenever it is woken ----

class UiThread {
public:
    // `x11_display` stands for the window system's display that the window's set-up hands on.
    explicit UiThread(bool native_opengl = true, void* x11_display = nullptr) : slot_(std::make_shared<GlVideoSlot>()) {
        slot_->clock = &slot_clock();
        inputs_.native_opengl = native_opengl;
        inputs_.rect_width = 320;
        inputs_.rect_height = 180;
        slot_->wake = [this] {
            {
                std::lock_guard lock(mutex_);
                if (!first_wake_) first_wake_ = slot_clock().now();
                ++wakes_;
                woken_ = true;
            }
            changed_.notify_all();
        };
        state_ = std::make_unique<GlVideoState>(slot_, nullptr);
        state_->rendering_setup(true, gl_lookup, 1, x11_display);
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
    // Moves the slot's clock on and lets the player's waits look at it again.
    void advance(Duration by) {
        slot_clock().advance(by);
        { std::lock_guard lock(slot_->mutex); }
        slot_->changed.notify_all();
    }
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
    // On the slot's clock.
    std::optional<Instant> first_wake() {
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
    std::optional<Instant> first_wake_;
    std::thread thread_;
};

// Clears the log and the gate.
inline void reset_calls() {
    std::lock_guard lock(calls().mutex);
    calls().log.clear();
    calls().gate_armed = calls().gate_entered = calls().gate_open = false;
    calls().refuse_context = 0;
}

}  // namespace gl_standin
