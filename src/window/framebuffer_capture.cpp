#include "window/framebuffer_capture.h"

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <unistd.h>

#include <QImage>
#include <fmt/format.h>

#include "platform/folders.h"
#include "platform/process.h"
#include "platform/threads.h"
#include "window/present_trace.h"

namespace brisquelle {
namespace {

std::mutex guard_mutex;
CaptureOutputGuard output_guard;

std::mutex arm_mutex;
bool armed = false;
CaptureArmValues arm;
std::atomic<bool> fast_armed{false};

// One waiting message at most; a stop message is an empty optional capture.
struct CaptureQueue {
    std::mutex mutex;
    std::condition_variable changed;
    std::optional<std::optional<FramebufferCapture>> slot;
    bool receiver_gone = false;
};

struct CaptureWorker {
    std::shared_ptr<CaptureQueue> queue;
    ThreadHandle thread;
};
std::mutex worker_mutex;
std::optional<CaptureWorker> worker;  // filled once, emptied by stop_framebuffer_capture
bool worker_started = false;

std::string read_all(int fd) {
    std::string out;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            out.append(buffer, static_cast<size_t>(n));
            if (out.size() > 65536) break;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        break;
    }
    return out;
}

void capture_main(const std::shared_ptr<CaptureQueue>& queue, const CaptureOutputGuard& guard) {
    auto close_receiver = [&] {
        std::lock_guard lock(queue->mutex);
        queue->receiver_gone = true;
        queue->slot.reset();
        queue->changed.notify_all();
    };
    if (!capture_output_guard_passes(guard)) {
        print_present_trace("perf.present.capture-error montage ext4 non vérifié");
        close_receiver();
        return;
    }
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    const auto stamp = static_cast<std::uint64_t>(now.tv_sec) * 1'000'000'000ull + static_cast<std::uint64_t>(now.tv_nsec);
    const auto run_folder = guard.base_folder / ".build/diagnostics/window-framebuffer" /
                            fmt::format("run-{}-{}", stamp, ::getpid());
    for (;;) {
        std::optional<FramebufferCapture> message;
        {
            std::unique_lock lock(queue->mutex);
            queue->changed.wait(lock, [&] { return queue->slot.has_value(); });
            message = std::move(*queue->slot);
            queue->slot.reset();
            queue->changed.notify_all();
        }
        if (!message) break;  // the stop message
        print_present_trace(save_one_framebuffer_capture(*message, run_folder));
    }
    close_receiver();
}

}  // namespace

void set_capture_output_guard(CaptureOutputGuard guard) {
    std::lock_guard lock(guard_mutex);
    output_guard = std::move(guard);
}

bool capture_output_guard_passes(const CaptureOutputGuard& guard) {
    const auto findmnt = find_program_on_path("findmnt");
    if (!findmnt) return false;
    auto child = spawn_process({.argv = {*findmnt, "-n", "-T", guard.base_folder.string(), "-o", "FSTYPE,UUID"},
                                .capture_stdout = true});
    if (!child) return false;
    const std::string output = read_all(child->stdout_pipe().get());
    const auto code = exit_code_of(child->wait());
    if (!code || *code != 0) return false;
    return findmnt_output_matches(QString::fromUtf8(output.data(), static_cast<int>(output.size())).toStdString(),
                                  guard.filesystem_type, guard.volume_id);
}

bool findmnt_output_matches(const std::string& output, const std::string& type, const std::string& id) {
    std::istringstream words(output);
    std::string first, second, third;
    if (!(words >> first >> second)) return false;
    if (words >> third) return false;
    return first == type && second == id;
}

void arm_framebuffer_capture(std::uint64_t expected_session, std::uint64_t expected_frame,
                             std::uint64_t capture_number, std::uint32_t width, std::uint32_t height) {
    if (!present_trace_enabled()) return;
    {
        std::lock_guard lock(arm_mutex);
        armed = true;
        arm = {expected_session, expected_frame, capture_number, width, height};
    }
    fast_armed.store(true, std::memory_order_release);
}

bool framebuffer_capture_armed() { return fast_armed.load(std::memory_order_acquire); }

bool take_framebuffer_capture_arm(std::uint32_t width, std::uint32_t height, CaptureArmValues& taken) {
    if (width > 7680 || height > 4320 || !framebuffer_capture_armed()) return false;
    std::lock_guard lock(arm_mutex);
    // An arm for another size waits for a frame of its size.
    if (!armed || arm.width != width || arm.height != height) return false;
    taken = arm;
    armed = false;
    fast_armed.store(false, std::memory_order_release);
    return true;
}

void hand_off_framebuffer_capture(FramebufferCapture capture) {
    std::shared_ptr<CaptureQueue> queue;
    {
        std::lock_guard lock(worker_mutex);
        if (!worker_started) {
            worker_started = true;
            auto shared = std::make_shared<CaptureQueue>();
            CaptureOutputGuard guard;
            {
                std::lock_guard guard_lock(guard_mutex);
                guard = output_guard;
            }
            auto thread = ThreadHandle::spawn("window-frame-capture",
                                              [shared, guard](std::stop_token) { capture_main(shared, guard); });
            if (!thread) {
                fmt::print(stderr, "Création du fil de capture framebuffer : {}\n", thread.error().message);
                std::fflush(stderr);
                std::_Exit(1);
            }
            worker = CaptureWorker{shared, std::move(*thread)};
        }
        if (worker) queue = worker->queue;
    }
    bool taken = false;
    if (queue) {
        std::lock_guard lock(queue->mutex);
        if (!queue->receiver_gone && !queue->slot) {
            queue->slot.emplace(std::move(capture));
            queue->changed.notify_all();
            taken = true;
        }
    }
    if (!taken) print_present_trace("perf.present.capture-skipped worker occupé");
}

void stop_framebuffer_capture() {
    std::optional<CaptureWorker> ending;
    {
        std::lock_guard lock(worker_mutex);
        ending.swap(worker);
    }
    if (!ending) return;
    {
        std::unique_lock lock(ending->queue->mutex);
        ending->queue->changed.wait(lock, [&] { return ending->queue->receiver_gone || !ending->queue->slot; });
        if (!ending->queue->receiver_gone) {
            ending->queue->slot.emplace(std::nullopt);
            ending->queue->changed.notify_all();
        }
    }
    ending->thread.join();
}

std::string capture_metadata_line(const FramebufferCapture& c) {
    bool opaque = true;
    for (std::uint32_t p : c.pixels) {
        if (p < 0xFF000000u) {
            opaque = false;
            break;
        }
    }
    return fmt::format(
        "expected-session={} expected-frame={} observed-session={} observed-frame={} capture={} width={} height={} "
        "stride={} buffer-age={} rgba-premultiplied=true opaque={} scope=actual-software-window-buffer-before-submit\n",
        c.expected.session, c.expected.frame, c.observed_session, c.observed_frame, c.expected.capture,
        c.expected.width, c.expected.height, 4ull * c.expected.width, c.buffer_age_one ? 1 : 0,
        opaque ? "true" : "false");
}

std::string save_one_framebuffer_capture(const FramebufferCapture& c, const std::filesystem::path& run_folder) {
    const std::uint32_t w = c.expected.width, h = c.expected.height;
    if (w < 1 || w > 7680 || h < 1 || h > 4320 || c.pixels.size() != static_cast<size_t>(w) * h) {
        return "perf.present.capture-error Dimensions framebuffer invalides";
    }
    std::error_code ec;
    std::filesystem::create_directories(run_folder, ec);
    if (ec) return fmt::format("perf.present.capture-error {}", ec.message());
    const std::string stem = fmt::format("s{}-f{}-capture{}-observed-s{}-f{}", c.expected.session, c.expected.frame,
                                         c.expected.capture, c.observed_session, c.observed_frame);
    // Premultiplied values are written as they are, R G B A per pixel.
    QImage image(static_cast<int>(w), static_cast<int>(h), QImage::Format_RGBA8888);
    for (std::uint32_t y = 0; y < h; ++y) {
        uchar* row = image.scanLine(static_cast<int>(y));
        for (std::uint32_t x = 0; x < w; ++x) {
            const std::uint32_t p = c.pixels[static_cast<size_t>(y) * w + x];
            row[4 * x] = static_cast<uchar>(p >> 16);
            row[4 * x + 1] = static_cast<uchar>(p >> 8);
            row[4 * x + 2] = static_cast<uchar>(p);
            row[4 * x + 3] = static_cast<uchar>(p >> 24);
        }
    }
    const auto png = run_folder / (stem + ".png");
    if (!image.save(QString::fromStdString(png.string()), "PNG")) {
        return fmt::format("perf.present.capture-error Écriture PNG impossible : {}", png.string());
    }
    std::ofstream meta(run_folder / (stem + ".txt"), std::ios::binary | std::ios::trunc);
    meta << capture_metadata_line(c);
    meta.flush();
    if (!meta) return fmt::format("perf.present.capture-error Écriture des métadonnées impossible : {}", stem);
    const bool matching = c.expected.session == c.observed_session && c.expected.frame == c.observed_frame;
    return fmt::format("perf.present.framebuffer-saved path={} matching-frame={}", png.string(),
                       matching ? "true" : "false");
}

}  // namespace brisquelle
