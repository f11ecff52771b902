#pragma once
// The hand-off between a player on the OpenGL output ("mpv-service") and the UI thread's OpenGL video path.
// The player posts an attach request and waits at most kGlAttachWait (on the slot's clock) for the answer; at drop it asks for a
// detach and waits at most kGlDetachWait. The UI thread takes requests in its before-rendering phase and
// never waits on the slot.
//
// The UI thread's side, in its before-rendering phase:
//   - under `mutex`, take `pending` (leaving it empty) and `detach_requested` (leaving it false);
//   - on a detach request, free the attached context, then `attached = false` under the mutex and notify_all;
//   - on a request, free any attached context first, create the new one with MpvRenderContext(request.core, ...);
//     then under the mutex either `attached = true` or `create_error = "Création du contexte vidéo OpenGL : ..."`
//     (kGlNotOpenGlText when the graphics interface is not OpenGL), unlock and notify_all.
// The player's side (create_player / drop_player) is in player_gl.cpp.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "platform/clock.h"
#include "playback/mpv_core.h"

namespace brisquelle {

inline constexpr std::chrono::seconds kGlAttachWait{3};
inline constexpr std::chrono::seconds kGlDetachWait{1};

inline constexpr const char* kGlAttachTimeoutText = "Le rendu OpenGL de la fenêtre n'a pas répondu à temps.";
inline constexpr const char* kGlNotOpenGlText = "Le moteur graphique n'expose pas OpenGL.";

// What a player asks the UI thread to attach: a render context for this core. The UI thread keeps `core` in the
// MpvRenderContext it creates (MpvRenderContext(core, context)), so the core outlives the context even when the
// player gave up waiting.
struct GlAttachRequest {
    MpvCoreRef core;  // core->lib() is the binding, core->handle() the libmpv handle
};

// Thread-safe. One per main window, shared (std::shared_ptr) by the window's notifier state, the run, the
// playback service and each OpenGL player.
struct GlVideoSlot {
    // Set by the window before the slot is shared, never changed afterwards. Posts one redraw of the window
    // to the UI thread, coalesced through wake_pending; callable from any thread.
    std::function<void()> wake;
    // Set with `wake`, never changed afterwards: the clock of the player's waits. A clock that is moved by hand
    // must notify `changed` (under `mutex`) after each move so that waiters look at it again.
    const Clock* clock = &SteadyClock::instance();

    // Guard the fields below; every change a waiter looks for (attached, create_error) is followed by
    // changed.notify_all() after unlocking.
    std::mutex mutex;
    std::condition_variable changed;
    // --- under mutex ---
    std::optional<std::string> create_error;  // answer to a request whose context creation failed
    std::optional<std::string> setup_error;   // the window's graphics interface is not native OpenGL
    std::optional<GlAttachRequest> pending;   // set by the player, taken (emptied) by the UI thread
    bool attached = false;                    // a render context for a player exists on the UI thread
    bool detach_requested = false;            // set by the player at drop, taken by the UI thread
    // --- atomics, outside the mutex ---
    std::atomic<bool> wake_pending{false};  // one posted redraw is in flight
};

// Calls the slot's wake function, if any. Any thread.
inline void wake_ui_event_loop(GlVideoSlot& slot) {
    if (slot.wake) slot.wake();
}

}  // namespace brisquelle
