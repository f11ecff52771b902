#pragma once
// The OpenGL video path: libmpv renders into a texture of the video rectangle's size inside the window's
// rendering notifier, and the window composites that texture. No toolkit types here: the window glue calls
// the four phases with the context current and gives the function lookup of the window's context.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "playback/gl_handoff.h"
#include "playback/mpv_core.h"

namespace brisquelle {

// Name → address in the window's OpenGL context.
using GlLookup = std::function<void*(const char*)>;

// The OpenGL entry points this path calls. Loaded at rendering setup.
struct GlFunctions;

// The texture the window shows: names and size in physical pixels; origin at the top left.
struct VideoTarget {
    std::uint32_t texture = 0;
    std::uint32_t framebuffer = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(const VideoTarget&, const VideoTarget&) = default;
};

// Logical extent × scale, rounded half away from zero, saturated, then clamped to 16..`maximum` (NaN gives 16).
int video_target_extent(float logical, double scale, int maximum);

// "{renderer} · OpenGL {version}{suffix}", the suffix telling that the driver refused vertical sync.
std::string gl_status_text(const std::string& renderer, const std::string& version, bool swap_refused);

// Wake-up of the UI thread for a new video frame, coalesced: at most one posted closure at a time. `post`
// sends a closure to the UI thread and reports whether it was queued; `redraw` runs there and asks the window
// for a redraw. The result is what GlVideoSlot::wake holds. Any thread.
std::function<void()> make_coalesced_wake(std::weak_ptr<GlVideoSlot> slot,
                                          std::function<bool(std::function<void()>)> post,
                                          std::function<void()> redraw);

// What the window tells each before-rendering phase.
struct GlFrameInputs {
    bool native_opengl = true;
    float rect_width = 0, rect_height = 0;  // the video rectangle, logical pixels
    double scale = 1;
};

// The notifier's state. UI thread; every call with the window's context current.
class GlVideoState {
public:
    // `frame_rendered` receives the render time of each frame that libmpv announced (cadence statistics);
    // `target_released` is called whenever the target's texture is deleted, so that nothing shows its name again.
    GlVideoState(std::shared_ptr<GlVideoSlot> slot, std::function<void(std::chrono::nanoseconds)> frame_rendered,
                 std::function<void()> target_released = {});
    ~GlVideoState();
    GlVideoState(const GlVideoState&) = delete;
    GlVideoState& operator=(const GlVideoState&) = delete;

    // Rendering setup: `swap_interval` is the interval read back from the context, when known; `x11_display` is
    // the window system's X11 Display (null elsewhere), which libmpv's hardware-decoding interop needs on X11. It
    // stays valid for the run.
    void rendering_setup(bool native_opengl, const GlLookup& lookup, std::optional<int> swap_interval,
                         void* x11_display = nullptr);
    // Serves attach and detach requests and renders a due frame. Returns the target when the window must show
    // a texture of another size than `shown`.
    std::optional<VideoTarget> before_rendering(const GlFrameInputs& inputs, const std::optional<VideoTarget>& shown);
    // Rendering teardown: frees the context and forgets the function table.
    void rendering_teardown();
    // Frees the render context and the target, and tells a waiting player.
    void release_gl_video_context();
    // Paints the target black and draws no frame of libmpv's into it until show_pictures(): the last frames of
    // the stream before, which come until the player takes its stop, do not come back under the next one.
    void blank_picture() { blank_ = blank_pending_ = true; }
    // The next stream is loaded: its frames are drawn again.
    void show_pictures() { blank_ = false; }
    // The window renders no more: a waiting attach and every later one fail at once with kGlNotOpenGlText.
    void close_slot();

    const std::string& status_text() const { return status_; }
    const std::shared_ptr<GlVideoSlot>& slot() const { return slot_; }

private:
    void serve_request(GlAttachRequest request, bool native_opengl);
    // Draws a due frame into the target (rebuilt at the wanted size); false when the target cannot be shown.
    bool render(const GlFrameInputs& inputs);
    bool build_target(int width, int height);
    void paint_target_black();
    // libmpv draws its frame into the target; false when it fails.
    bool draw_frame();

    std::shared_ptr<GlVideoSlot> slot_;
    std::function<void(std::chrono::nanoseconds)> frame_rendered_;
    std::function<void()> target_released_;
    bool blank_ = false;          // libmpv's frames are not drawn
    bool blank_pending_ = false;  // the target is still to be painted black
    std::unique_ptr<GlFunctions> gl_;
    GlLookup lookup_;
    void* x11_display_ = nullptr;
    std::optional<VideoTarget> target_;
    std::string status_;
    MpvRenderContext context_;  // holds a share of its core
};

}  // namespace brisquelle
