/*
 * Writes diagnostic copies of a paused video frame at each stage between the renderer and the
 * window image, with a report of where the bytes first differ. remember_assigned_frame keeps the
 * latest frame, track_pause turns a change to paused into requests, and request pairs that frame
 * with the image read back from the window. offer places the request in a one-place slot, from
 * which the worker thread's run takes it and passes it to write_capture. The two threads share the
 * slot and its flags under the worker's mutex. A request whose session has no remembered frame is
 * dropped silently, so the frame has to be remembered first.
 */
#include "diagnostics/frame_integrity.h"

#include <QThread>
#include <QTimer>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <mutex>

#include <fmt/format.h>

#include "base/trace.h"
#include "diagnostics/rgb_png.h"
#include "diagnostics/window_comparison.h"
#include "window/framebuffer_capture.h"

namespace brisquelle {
namespace {

// Numbers start at 0, so 0 to 5 are granted and the request that draws 6 is refused.
constexpr std::uint64_t kCaptureLimit = 6;
constexpr std::string_view kScope = "assigned image before UI scaling, not window framebuffer or scanout";

// JSON has no form for NaN or infinity; an explicit null keeps the report parseable.
nlohmann::json finite_or_null(float value) {
    const double widened = value;
    return std::isfinite(widened) ? nlohmann::json(widened) : nlohmann::json(nullptr);
}

std::span<const std::uint8_t> bytes_of(const PixelBuffer& buffer) { return {buffer.data(), buffer.size()}; }

// The image's rows packed without gaps, 3 bytes per pixel.
std::vector<std::uint8_t> packed_rgb(const QImage& image) {
    // QImage pads scan lines to 4 bytes: a row 5 pixels wide holds 15 colour bytes in 16. Copying
    // row by row drops that padding, which would otherwise shift each later row in the comparison.
    const auto row_bytes = static_cast<std::size_t>(image.width()) * 3;
    std::vector<std::uint8_t> out(row_bytes * static_cast<std::size_t>(image.height()));
    for (int y = 0; y < image.height(); ++y) {
        std::copy_n(image.constScanLine(y), row_bytes, out.begin() + static_cast<std::ptrdiff_t>(row_bytes * y));
    }
    return out;
}

// One stage's ".rgb" file with the whole buffer, then its PNG from the first width × height × 3 bytes.
Status write_stage(const GuardedFolder& folder, std::string_view name, std::span<const std::uint8_t> rgb,
                   std::uint32_t width, std::uint32_t height) {
    const std::string_view bytes(reinterpret_cast<const char*>(rgb.data()), rgb.size());
    // The raw bytes go out before the size check, so a buffer too short for a PNG still leaves its
    // content on disk.
    if (auto written = folder.write_new_file(fmt::format("{}.rgb", name), bytes); !written) return written;
    // The first factor is widened so that the product is not computed in 32 bits.
    const std::size_t needed = std::size_t{width} * height * 3;
    if (rgb.size() < needed) return error("Dimensions RGB invalides");
    auto png = encode_rgb_png(RgbImage{width, height, std::vector<std::uint8_t>(rgb.begin(), rgb.begin() + needed)});
    if (!png) return std::move(png).error();
    return folder.write_new_file(fmt::format("{}.png", name), *png);
}

}  // namespace

// The single slot between the UI thread and "frame-capture": one waiting request at most.
struct FrameIntegrityCapture::Worker {
    // Guards slot, stopping and ended. The thread handle is touched only by the side that calls
    // offer and shut_down.
    std::mutex mutex;
    std::condition_variable changed;
    std::optional<CaptureRequest> slot;
    bool stopping = false;
    bool ended = false;  // the thread has gone: later offers are refused
    ThreadHandle thread;
};

// With width 4 and a first difference at byte 17, the pixel is 5 and the channel 2, which gives x
// 1 and y 1.
nlohmann::json first_byte_difference(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b,
                                     std::uint32_t width) {
    // Only the common length is scanned, so std::mismatch cannot run past the shorter buffer.
    const std::size_t common = std::min(a.size(), b.size());
    const auto [at_a, at_b] = std::mismatch(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(common), b.begin());
    if (at_a != a.begin() + static_cast<std::ptrdiff_t>(common)) {
        const auto i = static_cast<std::uint64_t>(at_a - a.begin());
        // A width of 0 is replaced by 1 to avoid dividing by zero; x is then 0 and y the pixel
        // index.
        const std::uint64_t pixel = i / 3, w = width == 0 ? 1 : width;
        return {{"byte", i}, {"channel", i % 3}, {"x", pixel % w}, {"y", pixel / w}};
    }
    if (a.size() == b.size()) return nullptr;
    return {{"length_mismatch", true}};
}

// Hooks left empty get their defaults here, which is why the other methods call them without
// testing for null.
FrameIntegrityCapture::FrameIntegrityCapture(FrameIntegrityConfig config) : config_(std::move(config)) {
    if (!config_.trace) config_.trace = [](std::string_view line) { trace_line(line); };
    if (!config_.spawn) {
        config_.spawn = [](ThreadHandle::Body body) {
            return ThreadHandle::spawn("frame-capture", std::move(body), kLargeThreadStack);
        };
    }
    if (!config_.arm_framebuffer) config_.arm_framebuffer = arm_framebuffer_capture;
}

// The thread runs a method of this object, so it has to be joined before the members are
// destroyed.
FrameIntegrityCapture::~FrameIntegrityCapture() { shut_down(); }

// The record is replaced whole, so size, prepared buffer and source belong to the same frame. A
// request already queued holds its own shared pointers and keeps its older buffers alive.
void FrameIntegrityCapture::remember_assigned_frame(std::uint64_t session, std::uint32_t width, std::uint32_t height,
                                                    std::shared_ptr<const PixelBuffer> prepared,
                                                    std::shared_ptr<const FrameCapture> source) {
    assigned_ = Assigned{session, width, height, std::move(prepared), std::move(source)};
}

// Repeated statuses do nothing. On a new object, paused, paused, playing, paused for session 5
// gives generations 1, none, 2 and 3, with an immediate request at 1 and 3.
void FrameIntegrityCapture::track_pause(const CaptureWindow& window, std::uint64_t session, bool paused) {
    if (pause_.session == session && pause_.paused == paused) return;
    pause_.session = session;
    pause_.paused = paused;
    // Tells two pauses of the same session apart: after pause, resume, pause within the settle
    // time, the first timer finds a newer generation and does nothing.
    ++pause_.generation;
    if (!paused) return;
    request(window, session, kPauseAck);
    if (window.lifetime.isNull()) return;
    // The window is the timer's context: a closed window takes the pending timer with it.
    const Pause expected = pause_;
    QThread* ui = QThread::currentThread();
    // The window is captured by value because the reference parameter is gone by the time the
    // timer fires.
    QTimer::singleShot(config_.settle, window.lifetime.data(), [this, window, expected, ui] {
        if (QThread::currentThread() != ui || window.lifetime.isNull()) return;
        if (pause_.session != expected.session || !pause_.paused || pause_.generation != expected.generation) return;
        request(window, expected.session, kPauseSettled);
    });
}

// The tag is stored as a view and read later on the capture thread, so its text must outlive the
// request, as the constants kPauseAck and kPauseSettled do.
void FrameIntegrityCapture::request(const CaptureWindow& window, std::uint64_t session, std::string_view tag) {
    if (disabled_ || !assigned_ || assigned_->session != session || !assigned_->source) return;
    std::optional<CaptureWindowState> state = window.read ? window.read() : std::nullopt;
    if (!state || state->frame.isNull()) return;
    // Gives the bytes R, G, B in memory order, the layout the other two stages are converted to
    // before the comparison.
    QImage ui = state->frame.convertToFormat(QImage::Format_RGB888);
    if (ui.isNull()) return;

    // The number is taken first and given back on refusal, so the counter holds queued requests
    // only. At the limit it goes from 6 to 7 and back to 6.
    const std::uint64_t number = counter_.fetch_add(1);
    if (number >= kCaptureLimit) {
        counter_.fetch_sub(1);
        config_.trace("perf.integrity.limit six captures déjà demandées ; relancer pour une autre série");
        return;
    }
    CaptureRequest queued{tag,         assigned_->source, assigned_->width, assigned_->height, assigned_->prepared,
                          std::move(ui), session,         number,           state->video_rect, state->scale};
    const std::uint64_t sequence = assigned_->source->frame_number;
    if (!offer(std::move(queued))) {
        counter_.fetch_sub(1);
        // When the thread could not be started, offer has already traced the error, so no second
        // line is written.
        if (!disabled_) config_.trace("perf.integrity.skipped capture occupée ; aucune attente UI");
        return;
    }
    // Armed only once the request is queued, and before the redraw, because the frame to take is
    // the one that redraw presents.
    config_.arm_framebuffer(session, sequence, number, state->physical_width, state->physical_height);
    if (window.redraw) window.redraw();
}

// The first call starts the thread. A failed start sets disabled_, and request then returns early,
// so the start is not tried again.
bool FrameIntegrityCapture::offer(CaptureRequest request) {
    if (!worker_) {
        auto worker = std::make_unique<Worker>();
        Worker* raw = worker.get();
        // The thread gets the raw pointer rather than reading worker_, which is assigned only
        // after the thread may already be running. Moving the unique_ptr leaves the Worker at the
        // same address.
        auto thread = config_.spawn([this, raw](std::stop_token) { run(*raw); });
        if (!thread) {
            // Captures are a diagnostic: the run goes on without them.
            disabled_ = true;
            config_.trace(fmt::format("perf.integrity.error Création du fil de capture : {}", thread.error().message));
            return false;
        }
        worker->thread = std::move(*thread);
        worker_ = std::move(worker);
    }
    {
        std::lock_guard lock(worker_->mutex);
        // A full slot refuses the new request and keeps the older one. A request being written has
        // already left the slot, so one can be in writing while another waits.
        if (worker_->ended || worker_->stopping || worker_->slot) return false;
        worker_->slot = std::move(request);
    }
    worker_->changed.notify_one();
    return true;
}

void FrameIntegrityCapture::run(Worker& worker) {
    // Marks the worker as gone and drops a request that arrived in the meantime, releasing its
    // buffers.
    auto end = [&] {
        std::lock_guard lock(worker.mutex);
        worker.ended = true;
        worker.slot.reset();
    };
    auto run_folder = open_guarded_folder(config_.output, {".build", "diagnostics", "frame-integrity"},
                                          fmt::format("run-{}-{}", unix_nanoseconds_text(), ::getpid()));
    if (!run_folder) {
        config_.trace("perf.integrity.error montage ext4 non vérifié ; aucune capture écrite");
        end();
        return;
    }
    while (true) {
        CaptureRequest request;
        {
            std::unique_lock lock(worker.mutex);
            // The predicate is tested before sleeping, so a request queued before the thread got
            // here is not missed.
            worker.changed.wait(lock, [&] { return worker.slot.has_value() || worker.stopping; });
            if (!worker.slot) break;  // the stop marker comes after every queued request
            request = std::move(*worker.slot);
            // Moving out of an optional leaves it engaged; without the reset the slot would stay
            // full and refuse further requests.
            worker.slot.reset();
        }
        // Runs with the mutex released, so the UI thread can queue the next request during the
        // disk writes.
        write_capture(*run_folder, request);
    }
    end();
}

// The first error ends the capture with a trace line; files already written stay in place.
void FrameIntegrityCapture::write_capture(const GuardedFolder& run_folder, const CaptureRequest& r) {
    const FrameCapture& source = *r.source;
    const std::uint32_t w = source.width, h = source.height;
    // The conversions below read w × h pixels of 4 bytes from both buffers, 8,294,400 bytes at
    // 1920×1080. The pointer is tested before its size is read, and a longer prepared buffer is
    // accepted.
    const bool sizes_hold = w >= 1 && w <= 1920 && h >= 1 && h <= 1080 &&
                            source.rgb0.size() == std::size_t{w} * h * 4 && r.prepared_width == w &&
                            r.prepared_height == h && static_cast<std::uint32_t>(r.ui.width()) == w &&
                            static_cast<std::uint32_t>(r.ui.height()) == h && r.prepared &&
                            r.prepared->size() >= std::size_t{w} * h * 4;
    auto fail = [&](std::string_view text) { config_.trace(fmt::format("perf.integrity.error {}", text)); };
    if (!sizes_hold) return fail("Dimensions de capture incohérentes");

    // Capture 2 of session 7, frame 310, gives "capture-2-s7-f310-pause-ack".
    auto folder = run_folder.make_subfolder(
        fmt::format("capture-{}-s{}-f{}-{}", r.capture, r.session, source.frame_number, r.tag));
    if (!folder) return fail(folder.error().message);
    // libmpv's words are the bytes R, G, B, X; the prepared frame's are Format_RGB32 (B, G, R, 255); the RGB
    // stages keep the colour bytes in R, G, B order.
    const std::span<const std::uint8_t> words = bytes_of(source.rgb0);
    const std::vector<std::uint8_t> source_rgb = rgb_of_rgb0(words.data(), std::size_t{w} * h);
    const std::vector<std::uint8_t> ui_rgb = packed_rgb(r.ui);
    const std::vector<std::uint8_t> prepared_rgb = rgb_of_rgb32(r.prepared->data(), std::size_t{w} * h);
    const std::span<const std::uint8_t> prepared(prepared_rgb);

    const std::string_view word_bytes(reinterpret_cast<const char*>(words.data()), words.size());
    // Keeps the full 4-byte words, including the X byte that the RGB stages leave out.
    if (auto written = folder->write_new_file("libmpv.rgb0", word_bytes); !written) {
        return fail(written.error().message);
    }
    for (const auto& [name, rgb] : {std::pair{"libmpv", std::span<const std::uint8_t>(source_rgb)},
                                    std::pair{"prepared", prepared}, std::pair{"ui", std::span<const std::uint8_t>(ui_rgb)}}) {
        if (auto written = write_stage(*folder, name, rgb, w, h); !written) return fail(written.error().message);
    }
    // Neighbouring stages are compared in pairs, so the non-null entry shows the step that changed
    // the picture: a null source_to_prepared beside a set prepared_to_ui places it after the
    // prepared buffer.
    const nlohmann::json report = {
        {"capture", r.capture},
        {"height", h},
        {"prepared_to_ui", first_byte_difference(prepared, ui_rgb, w)},
        {"rgb_stride", std::uint64_t{w} * 3},
        {"scale", finite_or_null(r.scale)},
        {"scope", kScope},
        {"sequence", source.frame_number},
        {"session", r.session},
        {"source_format", "rgb0"},
        {"source_stride", std::uint64_t{w} * 4},
        {"source_to_prepared", first_byte_difference(source_rgb, prepared, w)},
        {"tag", r.tag},
        {"video_rect_logical", {finite_or_null(r.video_rect[0]), finite_or_null(r.video_rect[1]),
                                finite_or_null(r.video_rect[2]), finite_or_null(r.video_rect[3])}},
        {"width", w},
    };
    const std::string text = compact_json(report);
    // Written last: its presence means the stage files before it were written too.
    if (auto written = folder->write_new_file("comparison.json", text); !written) return fail(written.error().message);
    config_.trace(fmt::format("perf.integrity.saved path={} report={}", run_folder.path().string(), text));
}

void FrameIntegrityCapture::shut_down() {
    if (!worker_) return;
    {
        std::lock_guard lock(worker_->mutex);
        // Set under the mutex so the worker cannot miss it between testing its predicate and going
        // to sleep.
        worker_->stopping = true;
    }
    worker_->changed.notify_all();
    // The join needs the mutex released and has to precede the reset, because the thread uses the
    // Worker until it returns.
    worker_->thread.join();
    worker_.reset();
}

FrameIntegrityCapture& frame_integrity_capture() {
    static FrameIntegrityCapture capture(FrameIntegrityConfig{diagnostics_output()});
    return capture;
}

void shut_down_frame_capture() {
    // With the trace off, the static object is not built merely to be stopped; with it on but
    // unused, shut_down finds no worker and returns.
    if (trace_frame_capture_enabled()) frame_integrity_capture().shut_down();
}

}  // namespace brisquelle
