#pragma once
// Window framebuffer capture for the frame-integrity diagnostics: the diagnostics arm a capture, the window's
// frame hook copies the finished buffer of the armed size, and the "window-frame-capture" thread writes it as a
// PNG with a metadata line. Works only while present tracing is on.

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "platform/diagnostics_output.h"
#include "platform/threads.h"

namespace brisquelle {

struct CaptureArmValues {
    std::uint64_t session = 0, frame = 0, capture = 0;
    std::uint32_t width = 0, height = 0;
};

// Arms (or re-arms) a capture; ignored while present tracing is off. Thread-safe.
void arm_framebuffer_capture(std::uint64_t expected_session, std::uint64_t expected_frame,
                             std::uint64_t capture_number, std::uint32_t width, std::uint32_t height);
// Cheap check without the lock, for every frame.
bool framebuffer_capture_armed();
// Takes the arm when it matches a frame of this size (and the size is within 7680 × 4320). Thread-safe.
bool take_framebuffer_capture_arm(std::uint32_t width, std::uint32_t height, CaptureArmValues& taken);

// One captured buffer: 0xAARRGGBB pixels, rows top to bottom, stride = width.
struct FramebufferCapture {
    std::vector<std::uint32_t> pixels;
    CaptureArmValues expected;
    std::uint64_t observed_session = 0, observed_frame = 0;
    // The window had the same size at its previous frame (Qt keeps the buffer's age to itself).
    bool size_unchanged = false;
    // What the pixels are: the OpenGL window's buffer read before its swap, or the software scene drawn again
    // into an image after the frame (the software renderer offers no buffer inside the frame).
    std::string scope = "actual-opengl-window-buffer-before-submit";
};

// Owns the "window-frame-capture" thread, started by the first hand-off. The thread first makes its run folder
// below the diagnostics output and checks that very folder's volume; it ends (and removes the folder) when the
// check fails. Releasing the worker writes the capture that waits, then stops the thread (through its stop
// token) and joins it. Methods: UI thread.
class FramebufferCaptureWorker {
public:
    explicit FramebufferCaptureWorker(DiagnosticsOutput output);
    FramebufferCaptureWorker(const FramebufferCaptureWorker&) = delete;
    FramebufferCaptureWorker& operator=(const FramebufferCaptureWorker&) = delete;
    ~FramebufferCaptureWorker();

    // Gives one capture to the thread without waiting; false when one still waits, the worker has ended (its
    // guard failed) or its thread could not start (which disables captures for the run, with a trace line).
    bool hand_off(FramebufferCapture capture);

private:
    void run(std::stop_token stop);

    const DiagnosticsOutput output_;
    std::mutex mutex_;
    std::condition_variable_any changed_;
    std::optional<FramebufferCapture> slot_;  // one waiting capture at most
    bool started_ = false;
    bool stopping_ = false;
    bool receiver_gone_ = false;
    ThreadHandle thread_;  // joined by the destructor, before the fields the thread uses go
};

// Hands a capture to the process's worker (made on first use, writing to diagnostics_output()) without waiting; when it
// cannot take it, writes "perf.present.capture-skipped worker occupé". UI thread.
void hand_off_framebuffer_capture(FramebufferCapture capture);

// Ends the process's worker after the capture that waits, and joins it; nothing when it never started. UI thread.
void stop_framebuffer_capture();

// The worker's steps for one capture, used by the thread (and directly by tests): writes "<stem>.png" and
// "<stem>.txt" as new files into `run_folder` and returns the present-trace line to write.
std::string save_one_framebuffer_capture(const FramebufferCapture& capture, const GuardedFolder& run_folder);
std::string capture_metadata_line(const FramebufferCapture& capture);

}  // namespace brisquelle
