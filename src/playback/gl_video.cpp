/*
 * Draws libmpv's video into an off-screen OpenGL texture and hands that texture to the window.
 * rendering_setup loads the function table first; each before_rendering then takes the requests
 * left in the shared slot, creates or frees the render context, and draws if something is due. The
 * slot's mutex guards what is shared with the player side, and the answers written there are
 * followed by a notify. Deleting the texture and framebuffer needs both the current context and
 * the function table, so teardown frees them before it drops the table.
 */
#include "playback/gl_video.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <mpv/render_gl.h>

#include <cmath>
#include <limits>
#include <utility>

#include <fmt/format.h>

#include "base/trace.h"

namespace brisquelle {

// The pointers are called without null checks elsewhere, because load_gl_functions keeps a table
// only when it is complete.
struct GlFunctions {
    const GLubyte* (*GetString)(GLenum) = nullptr;
    void (*GenTextures)(GLsizei, GLuint*) = nullptr;
    void (*DeleteTextures)(GLsizei, const GLuint*) = nullptr;
    void (*BindTexture)(GLenum, GLuint) = nullptr;
    void (*TexImage2D)(GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const void*) = nullptr;
    void (*TexParameteri)(GLenum, GLenum, GLint) = nullptr;
    void (*GenFramebuffers)(GLsizei, GLuint*) = nullptr;
    void (*DeleteFramebuffers)(GLsizei, const GLuint*) = nullptr;
    void (*BindFramebuffer)(GLenum, GLuint) = nullptr;
    void (*FramebufferTexture2D)(GLenum, GLenum, GLenum, GLuint, GLint) = nullptr;
    GLenum (*CheckFramebufferStatus)(GLenum) = nullptr;
    void (*Disable)(GLenum) = nullptr;
    void (*ColorMask)(GLboolean, GLboolean, GLboolean, GLboolean) = nullptr;
    void (*UseProgram)(GLuint) = nullptr;
    void (*BindVertexArray)(GLuint) = nullptr;
    void (*BindBuffer)(GLenum, GLuint) = nullptr;
    void (*ActiveTexture)(GLenum) = nullptr;
    void (*PixelStorei)(GLenum, GLint) = nullptr;
    void (*ClearColor)(GLfloat, GLfloat, GLfloat, GLfloat) = nullptr;
    void (*Clear)(GLbitfield) = nullptr;
};

namespace {

// F is deduced from the field passed in, so the cast takes the exact signature declared in
// GlFunctions and the two cannot drift apart.
template <class F>
bool resolve(const GlLookup& lookup, const char* name, F& out) {
    out = reinterpret_cast<F>(lookup(name));
    return out != nullptr;
}

// All or nothing: the chain stops at the first name the lookup does not know, and the partly
// filled table is dropped.
std::unique_ptr<GlFunctions> load_gl_functions(const GlLookup& lookup) {
    auto gl = std::make_unique<GlFunctions>();
    const bool ok = resolve(lookup, "glGetString", gl->GetString) && resolve(lookup, "glGenTextures", gl->GenTextures) &&
                    resolve(lookup, "glDeleteTextures", gl->DeleteTextures) &&
                    resolve(lookup, "glBindTexture", gl->BindTexture) && resolve(lookup, "glTexImage2D", gl->TexImage2D) &&
                    resolve(lookup, "glTexParameteri", gl->TexParameteri) &&
                    resolve(lookup, "glGenFramebuffers", gl->GenFramebuffers) &&
                    resolve(lookup, "glDeleteFramebuffers", gl->DeleteFramebuffers) &&
                    resolve(lookup, "glBindFramebuffer", gl->BindFramebuffer) &&
                    resolve(lookup, "glFramebufferTexture2D", gl->FramebufferTexture2D) &&
                    resolve(lookup, "glCheckFramebufferStatus", gl->CheckFramebufferStatus) &&
                    resolve(lookup, "glDisable", gl->Disable) && resolve(lookup, "glColorMask", gl->ColorMask) &&
                    resolve(lookup, "glUseProgram", gl->UseProgram) &&
                    resolve(lookup, "glBindVertexArray", gl->BindVertexArray) &&
                    resolve(lookup, "glBindBuffer", gl->BindBuffer) &&
                    resolve(lookup, "glActiveTexture", gl->ActiveTexture) &&
                    resolve(lookup, "glPixelStorei", gl->PixelStorei) &&
                    resolve(lookup, "glClearColor", gl->ClearColor) && resolve(lookup, "glClear", gl->Clear);
    if (!ok) return nullptr;
    return gl;
}

// glGetString returns null on an error, and building a std::string from null is undefined, hence
// the test.
std::string gl_string(const GlFunctions& gl, GLenum name) {
    const GLubyte* text = gl.GetString(name);
    return text ? std::string(reinterpret_cast<const char*>(text)) : std::string();
}

// libmpv's address lookup; its context is the notifier's lookup, valid during mpv_render_context_create only.
void* gl_get_proc_address(void* context, const char* name) {
    return (*static_cast<const GlLookup*>(context))(name);
}

// libmpv's render update callback, on libmpv's threads: only a wake-up.
void gl_render_update_callback(void* context) { wake_ui_event_loop(*static_cast<GlVideoSlot*>(context)); }

}  // namespace

// Example: 1280 × 1.5 gives 1920; 5 × 2 gives 10, raised to 16; 9000 × 1 with a maximum of 7680
// gives 7680.
int video_target_extent(float logical, double scale, int maximum) {
    const double physical = std::round(static_cast<double>(logical) * scale);  // halves away from zero
    int value = 0;
    // NaN compares false with both limits below and would reach the cast, and casting NaN or an
    // out-of-range double to int is undefined. The limits are therefore tested before the cast
    // too.
    if (std::isnan(physical)) {
        value = 0;
    } else if (physical >= static_cast<double>(std::numeric_limits<int>::max())) {
        value = std::numeric_limits<int>::max();
    } else if (physical <= static_cast<double>(std::numeric_limits<int>::min())) {
        value = std::numeric_limits<int>::min();
    } else {
        value = static_cast<int>(physical);
    }
    // The maximum is applied last, so it wins over the floor of 16 if a caller passes a smaller
    // one.
    return std::min(std::max(value, 16), maximum);
}

std::string gl_status_text(const std::string& renderer, const std::string& version, bool swap_refused) {
    return fmt::format("{} · OpenGL {}{}", renderer, version,
                       swap_refused ? " · synchro verticale refusée par le pilote" : "");
}

std::function<void()> make_coalesced_wake(std::weak_ptr<GlVideoSlot> weak_slot,
                                          std::function<bool(std::function<void()>)> post,
                                          std::function<void()> redraw) {
    // The closure holds the slot weakly, so a wake-up kept somewhere does not prolong the slot's
    // life; once the slot is gone, calling it does nothing.
    return [weak_slot, post = std::move(post), redraw = std::move(redraw)] {
        auto slot = weak_slot.lock();
        if (!slot) return;
        if (slot->wake_pending.exchange(true)) return;  // one posted wake-up covers this one
        std::weak_ptr<GlVideoSlot> held = slot;
        const bool posted = post([held, redraw] {
            // The flag is cleared before the redraw is asked for: a frame announced from here on
            // posts a new wake-up. Cleared afterwards, a frame arriving in between would be
            // swallowed and stay undrawn until something else caused a redraw.
            if (auto live = held.lock()) live->wake_pending.store(false, std::memory_order_release);
            redraw();
        });
        // Nothing was queued, so nothing will clear the flag later; left set, it would silence
        // every following wake-up.
        if (!posted) slot->wake_pending.store(false, std::memory_order_release);
    };
}

GlVideoState::GlVideoState(std::shared_ptr<GlVideoSlot> slot,
                           std::function<void(std::chrono::nanoseconds)> frame_rendered,
                           std::function<void()> target_released)
    : slot_(std::move(slot)),
      frame_rendered_(std::move(frame_rendered)),
      target_released_(std::move(target_released)) {}

// After rendering_teardown there is no context or target left here, and this only clears
// `attached` and notifies once more.
GlVideoState::~GlVideoState() { release_gl_video_context(); }

void GlVideoState::rendering_setup(bool native_opengl, const GlLookup& lookup, std::optional<int> swap_interval,
                                   void* x11_display) {
    // On both failures gl_ stays as it was, null on a first setup, and serve_request then refuses
    // attach requests with the same text.
    if (!native_opengl) {
        std::lock_guard lock(slot_->mutex);
        slot_->setup_error = kGlNotOpenGlText;
        return;
    }
    auto gl = load_gl_functions(lookup);
    if (!gl) {
        std::lock_guard lock(slot_->mutex);
        slot_->setup_error = kGlNotOpenGlText;
        return;
    }
    const std::string version = gl_string(*gl, GL_VERSION);
    const std::string renderer = gl_string(*gl, GL_RENDERER);
    trace_line_fmt("perf.gl.context version={} renderer={}", version, renderer);
    if (swap_interval) {
        trace_line_fmt("perf.gl.swap-interval value=Some({})", *swap_interval);
    } else {
        trace_line("perf.gl.swap-interval value=None");
    }
    // Only an interval read back as 0 counts as refused; an unknown one adds no suffix.
    status_ = gl_status_text(renderer, version, swap_interval && *swap_interval == 0);
    gl_ = std::move(gl);
    // A copy is kept because serve_request passes its address to libmpv at a later redraw, when
    // the caller's object may be gone.
    lookup_ = lookup;
    x11_display_ = x11_display;
}

std::optional<VideoTarget> GlVideoState::before_rendering(const GlFrameInputs& inputs,
                                                          const std::optional<VideoTarget>& shown) {
    std::optional<GlAttachRequest> request;
    bool detach = false;
    {
        // The lock covers only the exchange of requests. The calls below take the same mutex
        // themselves and run long GL and libmpv work, so they must stay outside it.
        std::lock_guard lock(slot_->mutex);
        request.swap(slot_->pending);
        detach = slot_->detach_requested;
        slot_->detach_requested = false;
    }
    // Detach goes first: when one redraw finds both requests, the old context is freed and the new
    // one survives. In the other order the detach would free the context just created.
    if (detach) release_gl_video_context();
    if (request) serve_request(std::move(*request), inputs.native_opengl);
    if (!context_) return std::nullopt;
    // A target that libmpv failed to draw into is not shown.
    if (!render(inputs)) return std::nullopt;
    // GL may give a new texture the name of one just deleted, so the name alone does not prove
    // that the window shows this target; the size is compared too. With nothing shown yet, the
    // target is returned as soon as it exists.
    if (target_ && (!shown || shown->width != target_->width || shown->height != target_->height ||
                    shown->texture != target_->texture)) {
        return target_;
    }
    return std::nullopt;
}

void GlVideoState::serve_request(GlAttachRequest request, bool native_opengl) {
    std::optional<std::string> failure;
    if (!native_opengl || !gl_) {
        failure = kGlNotOpenGlText;
    } else {
        // The previous context and its target go before the new one is made. This also clears
        // `attached`, so a failed creation does not leave the old answer standing.
        release_gl_video_context();
        trace_line_fmt("player.render-context.create.begin api=opengl x11-display={}",
                       x11_display_ != nullptr ? "yes" : "no");
        mpv_opengl_init_params init{&gl_get_proc_address, &lookup_};
        // A local array rather than the literal, because mpv_render_param takes a non-const
        // pointer.
        char api[] = MPV_RENDER_API_TYPE_OPENGL;
        // Without the display, libmpv's interops that decode on the graphics card (VDPAU, VA-API) cannot load on
        // X11; without one, the list ends before it.
        mpv_render_param params[] = {{MPV_RENDER_PARAM_API_TYPE, api},
                                     {MPV_RENDER_PARAM_OPENGL_INIT_PARAMS, &init},
                                     {x11_display_ != nullptr ? MPV_RENDER_PARAM_X11_DISPLAY : MPV_RENDER_PARAM_INVALID,
                                      x11_display_},
                                     {MPV_RENDER_PARAM_INVALID, nullptr}};
        mpv_render_context* context = nullptr;
        const LibMpv& lib = request.core->lib();
        const int status = lib.mpv_render_context_create(&context, request.core->handle(), params);
        if (auto checked = mpv_error_text(lib, status); !checked) {
            failure = fmt::format("Création du contexte vidéo OpenGL : {}", checked.error().message);
        } else {
            trace_line("player.render-context.create.end");
            // The callback gets a raw pointer to the slot. slot_ keeps the slot alive, and the
            // callback is removed when context_ is reset, so slot_ must not be replaced while a
            // context exists.
            lib.mpv_render_context_set_update_callback(context, &gl_render_update_callback, slot_.get());
            // The core moves in last, since `lib` and the handle were reached through it until
            // here.
            context_ = MpvRenderContext(std::move(request.core), context);
        }
    }
    {
        std::lock_guard lock(slot_->mutex);
        // A request posted while this one was served comes from the next player: this answer is not its own (the
        // player that asked has given up), and that request, taken at the next redraw, replaces the context.
        if (slot_->pending) return;
        if (failure) {
            slot_->create_error = *failure;
        } else {
            slot_->attached = true;
        }
    }
    // Notified after the lock is released, so a woken thread does not run straight into a held
    // mutex.
    slot_->changed.notify_all();
}

// The old target is deleted before the new one is made, so the two never take up graphics memory
// together. On failure target_ stays empty, which render() sees as a size change, and the next
// redraw tries again.
bool GlVideoState::build_target(int width, int height) {
    if (target_) {
        gl_->DeleteFramebuffers(1, &target_->framebuffer);
        gl_->DeleteTextures(1, &target_->texture);
        target_.reset();
    }
    GLuint texture = 0, framebuffer = 0;
    std::string error;
    gl_->GenTextures(1, &texture);
    if (texture == 0) {
        error = "Unable to create Texture object";
    } else {
        gl_->BindTexture(GL_TEXTURE_2D, texture);
        // A null pointer allocates storage with undefined content: render() must draw or paint
        // black before the texture is shown.
        gl_->TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        // The default minifying filter reads mipmaps; this texture has only level 0 and would be
        // incomplete with it.
        gl_->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gl_->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        gl_->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl_->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        gl_->BindTexture(GL_TEXTURE_2D, 0);
        gl_->GenFramebuffers(1, &framebuffer);
        if (framebuffer == 0) {
            error = "Unable to create Framebuffer object";
        } else {
            gl_->BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
            gl_->FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
            const GLenum status = gl_->CheckFramebufferStatus(GL_FRAMEBUFFER);
            gl_->BindFramebuffer(GL_FRAMEBUFFER, 0);
            if (status != GL_FRAMEBUFFER_COMPLETE) error = fmt::format("framebuffer incomplet ({:#x})", status);
        }
    }
    // One exit for the three failures: a name still 0 was not created and is skipped.
    if (!error.empty()) {
        if (framebuffer != 0) gl_->DeleteFramebuffers(1, &framebuffer);
        if (texture != 0) gl_->DeleteTextures(1, &texture);
        trace_line_fmt("perf.gl.target-failed {}", error);
        return false;
    }
    target_ = VideoTarget{texture, framebuffer, width, height};
    return true;
}

// Needs a target. glClear obeys the scissor box and the colour mask, so both are reset first;
// otherwise settings left by the scene renderer could leave part of the old picture visible.
void GlVideoState::paint_target_black() {
    gl_->BindFramebuffer(GL_FRAMEBUFFER, target_->framebuffer);
    gl_->Disable(GL_SCISSOR_TEST);
    gl_->ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl_->ClearColor(0, 0, 0, 1);
    gl_->Clear(GL_COLOR_BUFFER_BIT);
    gl_->BindFramebuffer(GL_FRAMEBUFFER, 0);
}

// True means that the target may be shown, even when nothing new was drawn into it.
bool GlVideoState::render(const GlFrameInputs& inputs) {
    if (!gl_ || !context_) return false;
    const int width = video_target_extent(inputs.rect_width, inputs.scale, 7680);
    const int height = video_target_extent(inputs.rect_height, inputs.scale, 4320);
    const bool resized = !target_ || target_->width != width || target_->height != height;
    if (resized && !build_target(width, height)) return false;
    // Leaves before asking libmpv for an update, so no frame is taken while blank. A resized
    // target is painted too, its new storage being undefined; in that case blank_pending_ is not
    // consumed and the next redraw paints once more.
    if (blank_) {
        // libmpv keeps a frame it announced until it is drawn: the next stream's first one is drawn later.
        if (resized || std::exchange(blank_pending_, false)) paint_target_black();
        return true;
    }
    // show_pictures clears blank_ alone; a paint still due from before must not wait for the next
    // blanking.
    blank_pending_ = false;
    const bool frame_due = (context_.lib().mpv_render_context_update(context_.get()) & MPV_RENDER_UPDATE_FRAME) != 0;
    // The texture keeps the last picture, so without a new frame or a new size there is nothing to
    // draw.
    if (!resized && !frame_due) return true;
    const auto start = std::chrono::steady_clock::now();
    if (!draw_frame()) return false;
    // A redraw caused by a resize alone draws the current frame again and is not reported, which
    // would distort the cadence statistics.
    if (frame_due && frame_rendered_) {
        frame_rendered_(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start));
    }
    return true;
}

bool GlVideoState::draw_frame() {
    // State that libmpv must not inherit from the scene renderer.
    gl_->Disable(GL_BLEND);
    gl_->Disable(GL_SCISSOR_TEST);
    gl_->Disable(GL_STENCIL_TEST);
    gl_->Disable(GL_DEPTH_TEST);
    gl_->Disable(GL_CULL_FACE);
    gl_->ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl_->UseProgram(0);
    gl_->BindVertexArray(0);
    gl_->BindBuffer(GL_ARRAY_BUFFER, 0);
    gl_->ActiveTexture(GL_TEXTURE0);
    gl_->BindTexture(GL_TEXTURE_2D, 0);
    gl_->PixelStorei(GL_UNPACK_ALIGNMENT, 4);
    mpv_opengl_fbo fbo{static_cast<int>(target_->framebuffer), target_->width, target_->height, 0};
    int flip_y = 0;
    // Zero keeps libmpv from waiting for the frame's display time inside the call, which would
    // stall the UI thread.
    int block = 0;
    mpv_render_param params[] = {{MPV_RENDER_PARAM_OPENGL_FBO, &fbo},
                                 {MPV_RENDER_PARAM_FLIP_Y, &flip_y},
                                 {MPV_RENDER_PARAM_BLOCK_FOR_TARGET_TIME, &block},
                                 {MPV_RENDER_PARAM_INVALID, nullptr}};
    const int status = context_.lib().mpv_render_context_render(context_.get(), params);
    // Done before the status is looked at, so the window's own framebuffer is bound again on
    // failure as well.
    gl_->BindFramebuffer(GL_FRAMEBUFFER, 0);
    if (status < 0) {
        const char* text = context_.lib().mpv_error_string ? context_.lib().mpv_error_string(status) : "";
        trace_line_fmt("perf.gl.render-failed {}", text ? text : "");
        return false;
    }
    return true;
}

// The order matters: release needs gl_ to draw a queued frame and delete the target. With gl_ null
// afterwards, render() draws nothing and later attach requests fail.
void GlVideoState::rendering_teardown() {
    release_gl_video_context();
    gl_.reset();
}

// May be called with nothing to free: it then only clears `attached` and notifies. The target goes
// after the context, because the last queued frame is drawn into it.
void GlVideoState::release_gl_video_context() {
    if (context_) {
        // libmpv's video output waits up to 200 ms for a frame it queued to be drawn, and freeing the context
        // waits for that output to go: a queued frame is drawn first.
        if (gl_ && target_ &&
            (context_.lib().mpv_render_context_update(context_.get()) & MPV_RENDER_UPDATE_FRAME) != 0) {
            (void)draw_frame();
        }
        trace_line("render.context.free.begin");
        context_.reset();  // clears the update callback, frees the context, lets go of the core
        trace_line("render.context.free.end");
    }
    if (target_ && gl_) {
        gl_->DeleteFramebuffers(1, &target_->framebuffer);
        gl_->DeleteTextures(1, &target_->texture);
    }
    // target_ is emptied before the callback runs, so code reached from there no longer finds the
    // deleted names.
    if (std::exchange(target_, std::nullopt) && target_released_) target_released_();
    {
        std::lock_guard lock(slot_->mutex);
        // Cleared only once the context is freed: a thread that waits for it to become false can
        // then rely on libmpv's rendering having ended.
        slot_->attached = false;
    }
    slot_->changed.notify_all();
}

// setup_error serves the attaches still to come; create_error answers only a request that is
// queued and will not be taken by any redraw.
void GlVideoState::close_slot() {
    {
        std::lock_guard lock(slot_->mutex);
        slot_->setup_error = kGlNotOpenGlText;
        if (slot_->pending) {
            slot_->pending.reset();
            slot_->create_error = kGlNotOpenGlText;
        }
    }
    slot_->changed.notify_all();
}

}  // namespace brisquelle
