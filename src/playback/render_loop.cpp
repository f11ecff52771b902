/*
 * Runs the render thread: it waits for libmpv's frame signal, paces itself, renders into a reused
 * buffer, converts into a new one and publishes the result. The wake record carries the signal
 * from libmpv's threads, and the sizer picks each frame's size from the timings of earlier frames.
 * A stop request or a render error ends the loop, after which the render context is freed on this
 * same thread.
 */
#include "playback/render_loop.h"

#include <algorithm>

#include "base/cadence.h"
#include "base/trace.h"

namespace brisquelle {
namespace {

constexpr std::chrono::seconds kIdlePark{1};

// Every 97th byte of the picture's red, green and blue bytes taken in order (the padding bytes left out) that is
// at least 25.
std::size_t lit_sample_count(const PixelBuffer& rgbx) {
    std::size_t lit = 0;
    // Index i counts colour bytes only, so i / 3 is the pixel and i % 3 the channel: i = 97 reads
    // byte 129, which is byte 1 of pixel 32. As 97 is not a multiple of 3, successive samples
    // rotate through the three channels.
    for (std::size_t i = 0; i < rgbx.size() / 4 * 3; i += 97) lit += rgbx.data()[i / 3 * 4 + i % 3] >= 25 ? 1 : 0;
    return lit;
}

}  // namespace

void run_software_render_loop(RenderLoopParts parts) {
    const Clock& clock = *parts.clock;
    const LibMpv& lib = parts.context.lib();
    // libmpv keeps the raw wake pointer, so the record must outlive the render context.
    lib.mpv_render_context_set_update_callback(parts.context.get(), &RenderWake::update_callback, parts.wake.get());
    trace_line("render.callback.installed");

    const bool keep_capture = trace_frame_capture_enabled();
    const bool trace_player = trace_player_enabled();
    RenderSizer sizer(*parts.config);
    FrameSize size = kStableRenderSize;
    PixelBuffer buffer(std::size_t{4} * size.width * size.height);
    Instant next_render = clock.now();
    Instant previous_mark = next_render;
    std::uint64_t converted = 0;

    // Without this a stop request could wait out a whole park. An unpark that comes before the
    // park is remembered, so the stop is not missed in between.
    const std::stop_callback unpark_on_stop(parts.stop, [&wake = *parts.wake] { wake.unpark(); });
    while (!parts.stop.stop_requested()) {
        // The flag is cleared before the update call, so a signal arriving while this frame
        // renders sets it again and earns another turn.
        if (!parts.wake->take_frame_due()) {
            parts.wake->park_for(kIdlePark);
            continue;
        }
        if (const Instant now = clock.now(); now < next_render) {
            // The signal was consumed above and must be put back, or this frame would be forgotten
            // after the wait. A wake that comes early simply finds the time not yet reached and
            // parks again.
            parts.wake->set_frame_due();
            parts.wake->park_for(next_render - now);
            continue;
        }
        trace_line("render.update.begin");
        const std::uint64_t flags = lib.mpv_render_context_update(parts.context.get());
        trace_line_fmt("render.update.end flags={}", flags);
        if ((flags & MPV_RENDER_UPDATE_FRAME) == 0) continue;

        const FrameSize wanted = sizer.next_size();
        if (wanted != size) {
            size = wanted;
            buffer.resize(std::size_t{4} * size.width * size.height);
            trace_line_fmt("perf.render-resolution width={} height={} mode={}", size.width, size.height,
                           render_mode_name(parts.config->render_mode()));
        }
        int sw_size[2] = {static_cast<int>(size.width), static_cast<int>(size.height)};
        char format[] = "rgb0";
        // Rows have no padding, 5120 bytes for a width of 1280, because the conversion below
        // treats the picture as one run of pixels.
        std::size_t stride = std::size_t{4} * size.width;
        // The parameters point at the locals above, which must stay alive until the render call
        // returns.
        mpv_render_param params[] = {
            {MPV_RENDER_PARAM_SW_SIZE, sw_size},
            {MPV_RENDER_PARAM_SW_FORMAT, format},
            {MPV_RENDER_PARAM_SW_STRIDE, &stride},
            {MPV_RENDER_PARAM_SW_POINTER, buffer.data()},
            {MPV_RENDER_PARAM_INVALID, nullptr},
        };
        trace_line_fmt("render.frame.begin size={}x{} format=rgb0 stride={}", size.width, size.height, stride);
        const Instant t0 = clock.now();
        const int status = lib.mpv_render_context_render(parts.context.get(), params);
        const Instant t1 = clock.now();
        trace_line_fmt("render.frame.end code={}", status);
        if (status < 0) {
            // The text is sent before on_news so that the receiver finds it when it looks.
            parts.errors->send(fmt::format("Rendu vidéo logiciel : {}", mpv_error_text(lib, status).error().message));
            if (parts.on_news) parts.on_news();
            break;
        }
        // Counting from the start of the render makes its duration part of the period; a render
        // longer than the period lets the next frame start at once.
        next_render = t0 + kRenderPeriod;
        const std::uint64_t generation = parts.config->generation.load();
        record_cadence("mpv-render", generation, t1 - t0, false);

        std::shared_ptr<const FrameCapture> capture;
        if (keep_capture) {
            // The capture needs its own copy because the next frame overwrites the buffer. Its
            // number is converted + 1 since the counter moves only after the conversion.
            PixelBuffer copy = PixelBuffer::for_overwrite(buffer.size());
            std::copy_n(buffer.data(), buffer.size(), copy.data());
            capture = std::make_shared<const FrameCapture>(
                FrameCapture{std::move(copy), converted + 1, size.width, size.height});
        }
        const Instant convert_start = clock.now();
        const std::size_t pixel_count = std::size_t{size.width} * size.height;
        auto rgb = std::make_shared<PixelBuffer>(PixelBuffer::for_overwrite(4 * pixel_count));
        convert_rgb0_to_rgbx(buffer.data(), rgb->data(), pixel_count);
        record_cadence("rgb-convert", generation, clock.now() - convert_start, false);
        ++converted;
        if (trace_player) {
            trace_line_fmt("render.frame.converted count={} sampled-lit={}", converted, lit_sample_count(*rgb));
        }

        const Instant mark = clock.now();
        // The work covers render, capture and conversion, while the interval also includes the
        // waiting.
        if (auto fallback = sizer.after_frame(mark - t0, mark - previous_mark, size)) trace_line(*fallback);
        previous_mark = mark;

        const bool replaced =
            parts.slot->put(VideoFrame{size.width, size.height, std::move(rgb), std::move(capture), t1});
        record_cadence("render-queue", generation, Duration::zero(), replaced);
        trace_line_fmt("render.frame.latest replaced={}", replaced);
        if (parts.on_news) parts.on_news();
    }

    trace_line("render.context.free.begin");
    parts.context.reset();
    trace_line("render.context.free.end");
}

}  // namespace brisquelle
