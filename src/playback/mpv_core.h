#pragma once
// Ownership of libmpv handles: a core is destroyed when its last share goes, and every render context holds a
// share of its core, so a render context can never outlive the core it draws.

#include <memory>
#include <utility>

#include "playback/libmpv.h"

namespace brisquelle {

// Thread-safe to share; the handle itself is used by the threads the player's contract names.
class MpvCore {
public:
    MpvCore(LibMpvRef lib, mpv_handle* handle) : lib_(std::move(lib)), handle_(handle) {}
    MpvCore(const MpvCore&) = delete;
    MpvCore& operator=(const MpvCore&) = delete;
    ~MpvCore() {
        if (handle_ != nullptr) lib_->mpv_terminate_destroy(handle_);
    }

    const LibMpv& lib() const { return *lib_; }
    const LibMpvRef& lib_ref() const { return lib_; }
    mpv_handle* handle() const { return handle_; }

private:
    LibMpvRef lib_;
    mpv_handle* handle_;
};

using MpvCoreRef = std::shared_ptr<MpvCore>;

// A render context with the share of its core. The update callback is removed before the context is freed,
// so libmpv never calls it afterwards. Move-only; used on one thread at a time.
class MpvRenderContext {
public:
    MpvRenderContext() = default;
    MpvRenderContext(MpvCoreRef core, mpv_render_context* context)
        : core_(std::move(core)), context_(context) {}
    MpvRenderContext(MpvRenderContext&& other) noexcept
        : core_(std::move(other.core_)), context_(std::exchange(other.context_, nullptr)) {}
    MpvRenderContext& operator=(MpvRenderContext&& other) noexcept {
        if (this != &other) {
            reset();
            core_ = std::move(other.core_);
            context_ = std::exchange(other.context_, nullptr);
        }
        return *this;
    }
    ~MpvRenderContext() { reset(); }

    explicit operator bool() const { return context_ != nullptr; }
    mpv_render_context* get() const { return context_; }
    const LibMpv& lib() const { return core_->lib(); }

    // Clears the update callback, frees the context, then lets go of the core share.
    void reset() {
        if (context_ != nullptr) {
            core_->lib().mpv_render_context_set_update_callback(context_, nullptr, nullptr);
            core_->lib().mpv_render_context_free(context_);
            context_ = nullptr;
        }
        core_.reset();
    }

private:
    MpvCoreRef core_;
    mpv_render_context* context_ = nullptr;
};

}  // namespace brisquelle
