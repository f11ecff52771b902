// The player's side of the OpenGL hand-off: ask the UI thread for a render context, and for its release.

#include "base/trace.h"
#include "playback/player.h"

namespace brisquelle {
namespace {

// Waits until `done` holds or the slot's clock reaches `deadline`; false on the deadline.
template <class Done>
bool wait_on_slot(GlVideoSlot& slot, std::unique_lock<std::mutex>& lock, Instant deadline, Done done) {
    while (!done()) {
        const Instant now = slot.clock->now();
        if (now >= deadline) return false;
        slot.changed.wait_for(lock, deadline - now);
    }
    return true;
}

}  // namespace

Status attach_gl_player(GlVideoSlot& slot, const MpvCoreRef& core) {
    const Instant deadline = slot.clock->now() + kGlAttachWait;
    {
        std::lock_guard lock(slot.mutex);
        if (slot.setup_error) return error(*slot.setup_error);
        slot.pending = GlAttachRequest{core};  // replaces (and releases) an earlier request
        slot.attached = false;
        slot.detach_requested = false;
        slot.create_error.reset();
    }
    wake_ui_event_loop(slot);
    std::unique_lock lock(slot.mutex);
    auto answered = [&] { return slot.attached || slot.create_error.has_value(); };
    if (!wait_on_slot(slot, lock, deadline, answered)) {
        if (slot.pending) {
            slot.pending.reset();  // never taken: withdrawn
            return error(kGlAttachTimeoutText);
        }
        // The UI thread took the request and may be creating a context for this core right now: wait for its
        // answer, then take back a context that did get created, so that no late context stays on a failed
        // player. The core share in that context keeps the core alive in every case.
        if (!wait_on_slot(slot, lock, slot.clock->now() + kGlAttachWait, answered)) {
            trace_line("player.attach.answer-missing");
            return error(kGlAttachTimeoutText);
        }
        if (slot.attached) {
            lock.unlock();
            detach_gl_player(slot);
            return error(kGlAttachTimeoutText);
        }
    }
    if (slot.create_error) {
        std::string text = std::move(*slot.create_error);
        slot.create_error.reset();
        return error(std::move(text));
    }
    return {};
}

bool detach_gl_player(GlVideoSlot& slot) {
    // Deadlines are fixed before the request is visible, so a waiter sees the whole wait on any clock.
    const Instant deadline = slot.clock->now() + kGlDetachWait;
    {
        std::lock_guard lock(slot.mutex);
        if (!slot.attached) return true;
        slot.detach_requested = true;
    }
    wake_ui_event_loop(slot);
    std::unique_lock lock(slot.mutex);
    if (wait_on_slot(slot, lock, deadline, [&] { return !slot.attached; })) {
        return true;
    }
    trace_line("player.drop.context-still-attached");
    return false;
}

}  // namespace brisquelle
