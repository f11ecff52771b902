/*
 * Carries one finished window buffer from the frame code to disk. An arm stores the wanted size
 * and frame, a frame of that size takes it, and the filled capture passes through the worker's
 * single slot to a thread that writes a PNG and a text file. The arm, the process's worker and the
 * worker's slot each have their own mutex. Hand-offs do not wait for a write, so a capture that
 * finds the slot full is dropped with a trace line.
 */
#include "window/framebuffer_capture.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <unistd.h>

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <fmt/format.h>

#include "window/present_trace.h"

namespace brisquelle {
namespace {

// Guards `armed` and `arm`; `fast_armed` mirrors `armed` so that the check made for every frame
// takes no lock.
std::mutex arm_mutex;
bool armed = false;
CaptureArmValues arm;
std::atomic<bool> fast_armed{false};

// Set when the worker's thread cannot start and not cleared again: later arms and hand-offs then
// return at once.
std::atomic<bool> captures_disabled{false};

std::mutex worker_mutex;
std::unique_ptr<FramebufferCaptureWorker> worker;  // made on first use, released by stop_framebuffer_capture

}  // namespace

void arm_framebuffer_capture(std::uint64_t expected_session, std::uint64_t expected_frame,
                             std::uint64_t capture_number, std::uint32_t width, std::uint32_t height) {
    if (!present_trace_enabled() || captures_disabled.load()) return;
    {
        std::lock_guard lock(arm_mutex);
        armed = true;
        arm = {expected_session, expected_frame, capture_number, width, height};
    }
    // Raised after the values are stored, so a frame that sees the flag finds a complete arm.
    fast_armed.store(true, std::memory_order_release);
}

bool framebuffer_capture_armed() { return fast_armed.load(std::memory_order_acquire); }

bool take_framebuffer_capture_arm(std::uint32_t width, std::uint32_t height, CaptureArmValues& taken) {
    if (width > 7680 || height > 4320 || !framebuffer_capture_armed()) return false;
    // The flag is only a hint, since another thread may have taken or replaced the arm meanwhile;
    // `armed`, read under the lock, decides.
    std::lock_guard lock(arm_mutex);
    // An arm for another size waits for a frame of its size.
    if (!armed || arm.width != width || arm.height != height) return false;
    taken = arm;
    armed = false;
    fast_armed.store(false, std::memory_order_release);
    return true;
}

FramebufferCaptureWorker::FramebufferCaptureWorker(DiagnosticsOutput output) : output_(std::move(output)) {}

FramebufferCaptureWorker::~FramebufferCaptureWorker() {
    {
        // Set under the lock, so the thread cannot miss it between testing its wait condition and
        // going to sleep.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.request_stop();
    thread_.join();
}

bool FramebufferCaptureWorker::hand_off(FramebufferCapture capture) {
    std::unique_lock lock(mutex_);
    if (!started_) {
        // Set before the lock is released and kept after a failure: the thread start is tried once
        // per worker.
        started_ = true;
        lock.unlock();
        auto thread = ThreadHandle::spawn("window-frame-capture", [this](std::stop_token stop) { run(stop); });
        lock.lock();
        if (!thread) {
            receiver_gone_ = true;
            lock.unlock();
            captures_disabled.store(true);
            print_present_trace(
                fmt::format("perf.present.capture-error Création du fil de capture framebuffer : {}",
                            thread.error().message));
            return false;
        }
        thread_ = std::move(*thread);
    }
    // The slot is freed as soon as the thread picks a capture up. With one being written and a
    // second waiting, a third is refused.
    if (receiver_gone_ || slot_) return false;
    slot_ = std::move(capture);
    lock.unlock();
    changed_.notify_all();
    return true;
}

void FramebufferCaptureWorker::run(std::stop_token stop) {
    auto close_receiver = [&] {
        std::lock_guard lock(mutex_);
        receiver_gone_ = true;
        // Discards a capture handed off while the run folder was still being opened; later ones
        // are refused through `receiver_gone_`.
        slot_.reset();
    };
    auto run_folder = open_guarded_folder(output_, {".build", "diagnostics", "window-framebuffer"},
                                          fmt::format("run-{}-{}", unix_nanoseconds_text(), ::getpid()));
    if (!run_folder) {
        print_present_trace("perf.present.capture-error montage ext4 non vérifié");
        close_receiver();
        return;
    }
    while (true) {
        FramebufferCapture capture;
        {
            std::unique_lock lock(mutex_);
            // A capture handed off before the stop is still written.
            changed_.wait(lock, stop, [&] { return slot_.has_value() || stopping_; });
            // The wait ends with an empty slot only when stopping. A full slot is written first,
            // and the next turn ends the loop.
            if (!slot_) break;
            capture = std::move(*slot_);
            // Moving the capture out leaves the optional engaged; without the reset the same slot
            // would count as full and be written again.
            slot_.reset();
        }
        print_present_trace(save_one_framebuffer_capture(capture, *run_folder));
    }
    close_receiver();
}

void hand_off_framebuffer_capture(FramebufferCapture capture) {
    if (captures_disabled.load()) return;
    bool taken = false;
    {
        std::lock_guard lock(worker_mutex);
        if (!worker) worker = std::make_unique<FramebufferCaptureWorker>(diagnostics_output());
        taken = worker->hand_off(std::move(capture));
    }
    // A failed thread start has already written its own error line and disabled captures, so no
    // skipped line follows it.
    if (!taken && !captures_disabled.load()) print_present_trace("perf.present.capture-skipped worker occupé");
}

void stop_framebuffer_capture() {
    // Declared outside the locked block: the worker's destructor, which joins the thread, runs
    // after `worker_mutex` is released.
    std::unique_ptr<FramebufferCaptureWorker> ending;
    {
        std::lock_guard lock(worker_mutex);
        ending.swap(worker);
    }
}

std::string capture_metadata_line(const FramebufferCapture& c) {
    bool opaque = true;
    for (std::uint32_t p : c.pixels) {
        // Alpha is the top byte, so any value below 0xFF000000 has alpha under 255: 0xFEFFFFFF is
        // not opaque, 0xFF000000 is.
        if (p < 0xFF000000u) {
            opaque = false;
            break;
        }
    }
    return fmt::format(
        "expected-session={} expected-frame={} observed-session={} observed-frame={} capture={} width={} height={} "
        "stride={} size-unchanged={} rgba-premultiplied=true opaque={} scope={}\n",
        c.expected.session, c.expected.frame, c.observed_session, c.observed_frame, c.expected.capture,
        c.expected.width, c.expected.height, 4ull * c.expected.width, c.size_unchanged ? 1 : 0,
        opaque ? "true" : "false", c.scope);
}

std::string save_one_framebuffer_capture(const FramebufferCapture& c, const GuardedFolder& run_folder) {
    const std::uint32_t w = c.expected.width, h = c.expected.height;
    // The copy loop below indexes `pixels` by y * w + x, so the count must match the size exactly.
    if (w < 1 || w > 7680 || h < 1 || h > 4320 || c.pixels.size() != static_cast<size_t>(w) * h) {
        return "perf.present.capture-error Dimensions framebuffer invalides";
    }
    // Expected session 3, frame 120, capture 1, observed at frame 121 of the same session, gives
    // "s3-f120-capture1-observed-s3-f121".
    const std::string stem = fmt::format("s{}-f{}-capture{}-observed-s{}-f{}", c.expected.session, c.expected.frame,
                                         c.expected.capture, c.observed_session, c.observed_frame);
    // Premultiplied values are written as they are, R G B A per pixel.
    QImage image(static_cast<int>(w), static_cast<int>(h), QImage::Format_RGBA8888);
    for (std::uint32_t y = 0; y < h; ++y) {
        uchar* row = image.scanLine(static_cast<int>(y));
        for (std::uint32_t x = 0; x < w; ++x) {
            const std::uint32_t p = c.pixels[static_cast<size_t>(y) * w + x];
            // The casts keep the low byte of each shift: 0x80402010 becomes the bytes 40 20 10 80.
            row[4 * x] = static_cast<uchar>(p >> 16);
            row[4 * x + 1] = static_cast<uchar>(p >> 8);
            row[4 * x + 2] = static_cast<uchar>(p);
            row[4 * x + 3] = static_cast<uchar>(p >> 24);
        }
    }
    QByteArray png;
    QBuffer device(&png);
    device.open(QIODevice::WriteOnly);
    QImageWriter writer(&device, "png");
    if (!writer.write(image)) {
        return fmt::format("perf.present.capture-error Écriture PNG impossible : {}", writer.errorString().toStdString());
    }
    const std::string png_name = stem + ".png";
    if (auto written = run_folder.write_new_file(png_name, std::string_view(png.constData(), static_cast<size_t>(png.size())));
        !written) {
        return fmt::format("perf.present.capture-error Écriture PNG impossible : {}", written.error().message);
    }
    if (auto written = run_folder.write_new_file(stem + ".txt", capture_metadata_line(c)); !written) {
        return fmt::format("perf.present.capture-error Écriture des métadonnées impossible : {}", written.error().message);
    }
    // A capture of another frame is still saved; the trace line only reports the mismatch.
    const bool matching = c.expected.session == c.observed_session && c.expected.frame == c.observed_frame;
    return fmt::format("perf.present.framebuffer-saved path={} matching-frame={}", (run_folder.path() / png_name).string(),
                       matching ? "true" : "false");
}

}  // namespace brisquelle
