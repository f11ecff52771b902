/*
 * Times a Quick window's frames from four of its signals and hands off a framebuffer capture when
 * one is armed. Synchronising starts the clock, the start and end of rendering set the next
 * points, and the swap closes the frame by updating the OpenGL swap counters and, with tracing on,
 * passing the stage times to record_present_frame. A capture is started between the end of
 * rendering and the swap, so its cost has a stage of its own. The frame state has no lock and
 * relies on the signals arriving on one thread.
 */
#include "window/window_frames.h"

#include <QImage>
#include <QObject>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QPointer>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTimer>

#include "window/framebuffer_capture.h"
#include "window/measurement_counters.h"
#include "window/present_trace.h"

namespace brisquelle {
namespace {

// Marks a capture whose pixels come from a second drawing of the scene, not from the frame itself.
constexpr const char* kSoftwareCaptureScope = "software-scene-drawn-again-after-the-frame";

// Per-window frame state. UI thread.
class FrameHooks : public QObject {
public:
    // The window is the parent and deletes the hooks with itself. Direct connections run each
    // handler inside the signal, which the time stamps and the OpenGL read depend on: a queued
    // call would come after that point of the frame.
    explicit FrameHooks(QQuickWindow& window) : QObject(&window), window_(&window) {
        connect(&window, &QQuickWindow::beforeSynchronizing, this, [this] { frame_start(); }, Qt::DirectConnection);
        connect(&window, &QQuickWindow::beforeRendering, this, [this] { t_render_ = now(); }, Qt::DirectConnection);
        connect(&window, &QQuickWindow::afterRendering, this, [this] { after_rendering(); }, Qt::DirectConnection);
        connect(&window, &QQuickWindow::frameSwapped, this, [this] { frame_swapped(); }, Qt::DirectConnection);
    }

private:
    static MonotonicTime now() { return std::chrono::steady_clock::now(); }

    QSize physical_size() const {
        const qreal dpr = window_->effectiveDevicePixelRatio();
        // 801 logical pixels at a ratio of 1.5 make 1201.5, rounded to 1202.
        return {qRound(window_->width() * dpr), qRound(window_->height() * dpr)};
    }

    bool opengl() const {
        return window_->rendererInterface()->graphicsApi() == QSGRendererInterface::OpenGL;
    }

    void frame_start() {
        in_frame_ = true;
        t0_ = now();
        // If beforeRendering does not come, acquire reads 0 instead of using the previous frame's
        // time.
        t_render_ = t0_;
    }

    void after_rendering() {
        t_composed_ = now();
        const QSize size = physical_size();
        // last_size_ is the size at the last swap, so the first frame never counts as unchanged.
        const bool size_unchanged = size == last_size_ && frames_ > 0;
        CaptureArmValues taken;
        if (framebuffer_capture_armed() &&
            take_framebuffer_capture_arm(static_cast<std::uint32_t>(size.width()),
                                         static_cast<std::uint32_t>(size.height()), taken)) {
            if (opengl()) {
                capture_gl(taken, size, size_unchanged);
            } else {
                // The software renderer offers no buffer inside the frame: grab the same scene right after it.
                QPointer<QQuickWindow> window = window_;
                // The zero timer runs from the event loop, once this handler has returned. Having
                // this as its context drops the call if the hooks are gone, and taken is captured
                // by value because the local ends here.
                QTimer::singleShot(0, this, [window, taken, size_unchanged] {
                    if (!window) return;
                    hand_off(window->grabWindow(), taken, size_unchanged, kSoftwareCaptureScope);
                });
            }
        }
        // On the software path this covers only scheduling the grab, not the grab itself.
        t_captured_ = now();
    }

    static void hand_off(const QImage& grabbed, const CaptureArmValues& taken, bool size_unchanged,
                         const char* scope = nullptr) {
        // One 32-bit value per pixel lets the rows below be copied as uint32 words.
        const QImage image = grabbed.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        FramebufferCapture capture;
        capture.expected = taken;
        // The mark is read at hand-off, so a delayed software grab may see a newer one than its
        // frame had. It stays zero while present tracing is off.
        const UiFrameMark seen = ui_frame_mark();
        capture.observed_session = seen.session;
        capture.observed_frame = seen.frame;
        capture.size_unchanged = size_unchanged;
        if (scope != nullptr) capture.scope = scope;
        // On a size mismatch the capture is still handed off, with its pixels left empty.
        if (static_cast<std::uint32_t>(image.width()) == taken.width &&
            static_cast<std::uint32_t>(image.height()) == taken.height) {
            capture.pixels.resize(static_cast<size_t>(taken.width) * taken.height);
            for (int y = 0; y < image.height(); ++y) {
                const auto* row = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
                std::copy(row, row + image.width(), capture.pixels.begin() + static_cast<std::ptrdiff_t>(y) * image.width());
            }
        }
        hand_off_framebuffer_capture(std::move(capture));
    }

    static void capture_gl(const CaptureArmValues& taken, QSize size, bool size_unchanged) {
        QOpenGLContext* context = QOpenGLContext::currentContext();
        if (context == nullptr) return;
        QOpenGLFunctions* gl = context->functions();
        QImage rgba(size, QImage::Format_RGBA8888_Premultiplied);
        // Four-byte RGBA rows are always a multiple of 4 long, so this matches the image's row
        // stride with no padding, whatever alignment was set before.
        gl->glPixelStorei(GL_PACK_ALIGNMENT, 4);
        gl->glReadPixels(0, 0, size.width(), size.height(), GL_RGBA, GL_UNSIGNED_BYTE, rgba.bits());
        // OpenGL rows run bottom to top.
        hand_off(rgba.mirrored(false, true), taken, size_unchanged);
    }

    void frame_swapped() {
        const MonotonicTime t_end = now();
        // Without a frame start the stored times belong to an earlier frame, so such a swap is not
        // measured.
        if (opengl() && in_frame_) {
            // Counting from t_captured_ keeps the cost of a capture out of the swap time.
            swap_time_total_ns.fetch_add(static_cast<std::uint64_t>(
                std::chrono::duration_cast<std::chrono::nanoseconds>(t_end - t_captured_).count()));
            swap_count.fetch_add(1);
        }
        const QSize size = physical_size();
        if (present_trace_enabled() && in_frame_ && size.width() > 0 && size.height() > 0) {
            PresentTimings timings;
            timings.acquire = duration_ms(t0_, t_render_);
            timings.compose = duration_ms(t_render_, t_composed_);
            timings.capture = duration_ms(t_composed_, t_captured_);
            timings.submit = duration_ms(t_captured_, t_end);
            record_present_frame(t0_, timings, static_cast<std::uint32_t>(size.width()),
                                 static_cast<std::uint32_t>(size.height()));
        }
        // Updated only after the swap, so that after_rendering compares a frame with the one
        // before it.
        last_size_ = size;
        ++frames_;
        in_frame_ = false;
    }

    QQuickWindow* window_;
    bool in_frame_ = false;
    MonotonicTime t0_, t_render_, t_composed_, t_captured_;
    QSize last_size_;
    std::uint64_t frames_ = 0;
};

}  // namespace

// Each call adds another set of hooks, so a second call on the same window would count its OpenGL
// swaps twice.
void attach_window_frame_hooks(QQuickWindow& window) { new FrameHooks(window); }

}  // namespace brisquelle
