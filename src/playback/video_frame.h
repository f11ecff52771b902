#pragma once
// A decoded picture on its way to the window, and the two single-frame hand-offs it travels through:
// RenderSlot ("mpv-render" to "mpv-service") and FrameMailbox ("mpv-service" to the UI tick). Their locks are
// never held together.

#include <cstdint>
#include <memory>
#include <utility>

#include "platform/clock.h"
#include "platform/mailbox.h"
#include "playback/video_pixels.h"

namespace brisquelle {

// The rendered "rgb0" words exactly as libmpv wrote them (bytes red, green, blue, ignored), for the
// frame-integrity diagnostics. Immutable once made.
struct FrameCapture {
    PixelBuffer rgb0;             // width × height 32-bit words
    std::uint64_t frame_number = 0;  // 1 for the first frame the render thread converted
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

struct VideoFrame {
    std::uint32_t width = 0;   // even, at least 2
    std::uint32_t height = 0;  // even, at least 2
    // Words 0xffRRGGBB (QImage's Format_RGB32: bytes blue, green, red, 255), rows of exactly 4 × width bytes;
    // never written again while a frame holds them. The window's image takes this buffer, and either renderer
    // draws or uploads it without converting it.
    std::shared_ptr<const PixelBuffer> pixels;
    std::shared_ptr<const FrameCapture> capture;  // only with BRISQUELLE_FRAME_CAPTURE=1
    Instant rendered_at{};                        // right after libmpv finished rendering
};

// Thread-safe. The newest rendered frame of one player.
using RenderSlot = Mailbox<VideoFrame>;

struct SessionFrame {
    std::uint64_t session = 0;
    VideoFrame frame;
};

// Thread-safe. The one frame waiting for the UI tick, with the session it belongs to.
class FrameMailbox : public Mailbox<SessionFrame> {
public:
    using Mailbox::put;
    // True when an untaken frame was replaced.
    bool put(std::uint64_t session, VideoFrame frame) { return put(SessionFrame{session, std::move(frame)}); }
};

}  // namespace brisquelle
