// The video output and the playback service: start-up, the software path's render trace, the display size for the
// renderer, the cadence line, the newest software frame, the graphics status line and the shutdown steps.

#include <QQuickWindow>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include <fmt/format.h>

#include "base/cadence.h"
#include "base/trace.h"
#include "core/controllers/playback_controller.h"
#include "core/controllers/run_context.h"
#include "core/controllers/up_next.h"
#include "core/rows/labels.h"
#include "core/startup.h"
#include "diagnostics/frame_integrity.h"
#include "window/present_trace.h"

namespace brisquelle {
namespace {

using std::chrono::duration_cast;
using Seconds = std::chrono::seconds;
using Millis = std::chrono::milliseconds;

// Converting a double outside the target's range is undefined, so the ends are handled first:
// zero, negatives and NaN (which fails the comparison) give 0, and large values give the maximum.
// 1279.9 becomes 1279.
std::uint32_t to_u32_truncating(double value) {
    if (!(value > 0)) return 0;
    if (value >= static_cast<double>(std::numeric_limits<std::uint32_t>::max())) {
        return std::numeric_limits<std::uint32_t>::max();
    }
    return static_cast<std::uint32_t>(value);
}

// The window as the frame-integrity captures read it: the image on screen, the video surface, the scale.
CaptureWindow capture_window(MainWindow& main_window, QQuickWindow* window) {
    // The state is read anew at each call, not when this object is built. The functions hold the
    // two windows by reference and by plain pointer, so both have to outlive them.
    return {window, [&main_window, window]() -> std::optional<CaptureWindowState> {
                const double scale = window->effectiveDevicePixelRatio();
                return CaptureWindowState{
                    main_window.video_frame(),
                    {main_window.video_display_x(), main_window.video_display_y(), main_window.video_display_width(),
                     main_window.video_display_height()},
                    static_cast<float>(scale), to_u32_truncating(window->width() * scale),
                    to_u32_truncating(window->height() * scale)};
            },
            [window] { window->update(); }};
}

QString quality_text(StreamQuality quality) {
    return quality.is_auto() ? QStringLiteral("Auto") : QStringLiteral("%1p").arg(*quality.height);
}

}  // namespace

PlaybackController::PlaybackController(const RunContext& run, UpNext& up_next, Setup setup)
    : run_(run), up_next_(up_next), setup_(std::move(setup)) {}

// The output is chosen first because the service receives its GL slot and the default limit
// depends on it. On failure service_ stays empty, and the ticks that need it return at once.
Status PlaybackController::start() {
    choose_video_output();
    auto service = setup_.service(read_software_render_mode(), gl_ ? gl_->slot : nullptr);
    if (!service) return std::move(service).error();
    service_.emplace(std::move(*service));
    // Automatic quality may go up to 1080 lines with the GL output and 720 with the software one.
    default_auto_limit_ = gl_ ? 1080 : 720;
    state_.opened_at = run_.clock.now();
    return {};
}

// Only the exact value "software" rules out the GL output. While gl_ is empty, the other methods
// here take the software path.
void PlaybackController::choose_video_output() {
    const char* output = std::getenv("BRISQUELLE_VIDEO_OUTPUT");
    if (output != nullptr && std::strcmp(output, "software") == 0) return;
    gl_ = install_gl_video_notifier(*run_.quick_window, run_.window, [this](std::chrono::nanoseconds work) {
        sample_frame_interval(work);
        // libmpv drew a new frame into the window's texture, inside the redraw that shows it.
        if (present_trace_enabled()) note_ui_video_frame(state_.session, ++tick_.present_frame_counter);
    });
}

// Counting from this call makes the first cadence line wait its full two seconds.
void PlaybackController::begin_tick_clocks(Instant now) {
    tick_.cadence_line_time = now;
    tick_.position_save_time = now;
}

void PlaybackController::trace_render_stages() {
    if (gl_ || !(trace_player_enabled() || trace_cadence_enabled())) return;
    QQuickWindow* w = run_.quick_window;
    MainWindow* context = &run_.window;
    // The scene graph may emit these signals on Qt's render thread. A direct connection runs the
    // handler there at the moment of the stage; a queued one would time the UI thread's event loop
    // instead. Using the window as context ends the connections with it.
    QObject::connect(w, &QQuickWindow::sceneGraphInitialized, context, [this] { render_stage(0); },
                     Qt::DirectConnection);
    QObject::connect(w, &QQuickWindow::beforeRendering, context, [this] { render_stage(1); }, Qt::DirectConnection);
    QObject::connect(w, &QQuickWindow::afterRendering, context, [this] { render_stage(2); }, Qt::DirectConnection);
    QObject::connect(w, &QQuickWindow::sceneGraphInvalidated, context, [this] { render_stage(3); },
                     Qt::DirectConnection);
}

// The stage indexes kNames, so it has to be 0 to 3.
void PlaybackController::render_stage(int stage) {
    static constexpr const char* kNames[] = {"RenderingSetup", "BeforeRendering", "AfterRendering",
                                             "RenderingTeardown"};
    trace_line_fmt("ui.render {}", kNames[stage]);
    if (stage == 1) tick_.before_render = run_.clock.now();
    if (stage == 2) {
        const Instant now = run_.clock.now();
        // The start time is used once and then cleared, so an AfterRendering without its
        // BeforeRendering records zero work and not the time since some earlier redraw.
        const Duration work = tick_.before_render ? now - *tick_.before_render : Duration::zero();
        tick_.before_render.reset();
        record_cadence("window-after-render", 0, work, false);
    }
}

void PlaybackController::tick_display_size() {
    // The player is on screen on the watch page, in cinema mode and as the mini-player (a current video with the
    // player hidden): the window's video rectangle is then that of the player as shown.
    const MainWindow& window = run_.window;
    if (!service_ || (!window.player_visible() && window.current_video_title().isEmpty())) return;
    const double scale = run_.quick_window->effectiveDevicePixelRatio();
    // The renderer needs physical pixels: a rectangle of 1280x720 at scale 1.5 is stored as
    // 1920x1080.
    const std::uint32_t w = to_u32_truncating(window.video_display_width() * scale);
    const std::uint32_t h = to_u32_truncating(window.video_display_height() * scale);
    // A rectangle without area, as during a layout change, leaves the last stored size in force.
    if (w == 0 || h == 0) return;
    service_->render_config()->display_size.store(pack_size({std::min(w, 7680u), std::min(h, 4320u)}));
}

void PlaybackController::tick_cadence_line() {
    if (!trace_cadence_enabled()) return;
    const Instant now = run_.clock.now();
    // Whole seconds are compared, so 1.9 s counts as 1 and waits for a later tick.
    if (duration_cast<Seconds>(since(tick_.cadence_line_time, now)).count() < 2) return;
    tick_.cadence_line_time = now;
    const MainWindow& window = run_.window;
    const QQuickWindow& quick_window = *run_.quick_window;
    const double scale = quick_window.effectiveDevicePixelRatio();
    const QImage frame = window.video_frame();
    trace_line_fmt(
        "perf.cadence.ui session={} visible={} cinema={} playing={} size={}x{} quality={} selected-height={} "
        "position={:.3f} scale={} panel-logical={}x{} render={}x{}",
        state_.session, window.player_visible(), window.cinema_mode(), window.playing(),
        std::lround(quick_window.width() * scale), std::lround(quick_window.height() * scale),
        quality_text(state_.requested_quality).toStdString(), state_.selected_height, window.playback_position(),
        scale, window.video_panel_width(), window.video_panel_height(), frame.width(), frame.height());
}

// Takes at most one frame per call from the mailbox, checks its session and size, shows it as a
// QImage without copying the pixels, then reports the pace of assignments back to the renderer
// through its config.
void PlaybackController::tick_video_frame() {
    if (!service_) return;
    auto taken = service_->frame_mailbox()->take();
    if (!taken) return;
    const Instant now = run_.clock.now();
    VideoFrame& frame = taken->frame;
    // A frame rendered before the last opening or stop may still be waiting. It is recorded under
    // its own session and dropped, or it would bring back the old video's picture.
    if (taken->session != state_.session) {
        record_cadence("ui-stale-session", taken->session, since(frame.rendered_at, now), true);
        return;
    }
    // The image below trusts these dimensions for its row length, so a frame outside 2 to 1920 by
    // 2 to 1080, or without pixels, is turned away and the previous picture stays.
    if (frame.width < 2 || frame.width > 1920 || frame.height < 2 || frame.height > 1080 || !frame.pixels) {
        run_.window.set_status_text(QStringLiteral("Image vidéo invalide reçue du lecteur."));
        trace_line("ui.frame.invalid-length");
        return;
    }
    const Instant assign_start = now;
    trace_line_fmt("ui.frame.set.begin session={}", taken->session);
    if (present_trace_enabled()) {
        // A captured frame keeps the number it came with; others are numbered by the local
        // counter.
        const std::uint64_t number = frame.capture ? frame.capture->frame_number : ++tick_.present_frame_counter;
        note_ui_video_frame(taken->session, number);
    }
    sample_frame_interval(since(frame.rendered_at, now));
    // The picture shares the frame's pixels; the buffer is never written after hand-over.
    auto pixels = frame.pixels;
    // The QImage only points at the pixels, at 4 bytes each, so a row of 1920 takes 7680 bytes.
    // The shared_ptr allocated here keeps the buffer alive, and Qt calls the deleter when the last
    // copy of the image goes away.
    QImage image(
        reinterpret_cast<const uchar*>(pixels->data()), static_cast<int>(frame.width),
        static_cast<int>(frame.height), static_cast<qsizetype>(frame.width) * 4, QImage::Format_RGBX8888,
        [](void* share) { delete static_cast<std::shared_ptr<const PixelBuffer>*>(share); },
        new std::shared_ptr<const PixelBuffer>(pixels));
    run_.window.set_video_frame(image);
    if (trace_frame_capture_enabled()) {
        frame_integrity_capture().remember_assigned_frame(taken->session, frame.width, frame.height, frame.pixels,
                                                          frame.capture);
    }
    trace_line_fmt("ui.frame.set.end session={}", taken->session);
    const Instant assigned = run_.clock.now();
    record_cadence("ui-assigned", taken->session, since(assign_start, assigned), false);
    record_cadence("render-to-ui-age", taken->session, since(frame.rendered_at, assigned), false);

    const auto& config = service_->render_config();
    // The first frame has no predecessor and therefore only sets last_assignment.
    if (tick_.last_assignment) {
        const double d = std::chrono::duration<double>(since(*tick_.last_assignment, assigned)).count();
        std::uint64_t written = 0;
        // A gap of a quarter second or more is taken as a break in playback, not as a slow frame:
        // the average starts over and 0 is published.
        if (d >= 0.25) {
            tick_.ui_interval_seconds.reset();
        } else {
            // A moving average that gives the newest gap a tenth of the weight: from 0.040 s, a
            // gap of 0.020 s leads to 0.038 s, published as about 38000 microseconds.
            tick_.ui_interval_seconds = tick_.ui_interval_seconds ? 0.9 * *tick_.ui_interval_seconds + 0.1 * d : d;
            const double us = *tick_.ui_interval_seconds * 1e6;
            // The bound lies just under the 64-bit maximum, beyond which the conversion would be
            // undefined.
            written = us >= 1.8e19 ? std::numeric_limits<std::uint64_t>::max() : static_cast<std::uint64_t>(us);
        }
        config->ui_frame_interval_us.store(written);
        // Raised after the interval is stored, so the count does not announce a sample that has
        // yet to be written.
        config->ui_sample_count.fetch_add(1);
    }
    tick_.last_assignment = assigned;

    // Frames count only once the stream is marked loaded, and once per session; the delay runs
    // from opened_at, which open_video sets.
    if (state_.loaded && !state_.first_frame_seen) {
        state_.first_frame_seen = true;
        trace_line_fmt("perf.first-frame session={} click-ms={}", state_.session,
                       duration_cast<Millis>(since(state_.opened_at, assigned)).count());
    }
}

void PlaybackController::track_capture_pause(bool pause) {
    if (!trace_frame_capture_enabled()) return;
    frame_integrity_capture().track_pause(capture_window(run_.window, run_.quick_window), state_.session, pause);
}

void PlaybackController::tick_graphics_status() {
    if (!gl_) return;
    const std::string& r = gl_->state->status_text();
    if (r.empty()) return;
    const std::string& d = tick_.hardware_decoder;
    // Without a decoder name the renderer's text stands alone; "no" means decoding in software,
    // and anything else is shown as the hardware decoder's name.
    const std::string text = d.empty()  ? r
                             : d == "no" ? fmt::format("{} · décodage logiciel", r)
                                         : fmt::format("{} · décodage matériel {}", r, d);
    const QString status = QString::fromStdString(text);
    if (run_.window.graphics_status() != status) run_.window.set_graphics_status(status);
}

// Has to run before release_service, which empties gl_ and would turn this into a no-op. The flag
// makes a second call do nothing.
void PlaybackController::release_window_video() {
    if (!gl_ || window_video_released_) return;
    window_video_released_ = true;
    release_gl_video_before_service_join(run_.quick_window, *gl_->state);
}

void PlaybackController::release_service() {
    // The service was given the GL slot in start(), so it is destroyed before the object that
    // holds the slot.
    service_.reset();
    gl_.reset();
}

}  // namespace brisquelle
