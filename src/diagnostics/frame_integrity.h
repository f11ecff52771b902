#pragma once
// Frame-integrity captures: on each pause of the software video path, the frame on screen at its three stages
// (the rendered "rgb0" words, the prepared RGB buffer, the image the window holds) written with a byte-by-byte
// report by the "frame-capture" thread into a run folder of the diagnostics output. The UI thread only shares
// buffers and never waits for the disk. Active only while BRISQUELLE_FRAME_CAPTURE is exactly "1".

#include <QImage>
#include <QPointer>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/diagnostics_output.h"
#include "platform/threads.h"
#include "playback/video_frame.h"

namespace brisquelle {

inline constexpr std::string_view kPauseAck = "pause-ack";
inline constexpr std::string_view kPauseSettled = "pause-settled";

// What the window shows when a capture is requested; read by the caller on the UI thread.
struct CaptureWindowState {
    QImage frame;                          // the image the window's video_frame holds
    std::array<float, 4> video_rect{};     // x, y, width, height of the video surface, logical pixels
    float scale = 1;                       // physical pixels per logical pixel
    std::uint32_t physical_width = 0, physical_height = 0;
};

// The window the captures read and redraw. Both run on the UI thread.
struct CaptureWindow {
    QPointer<QObject> lifetime;  // the pause-settled timer runs only while it exists
    std::function<std::optional<CaptureWindowState>()> read;
    std::function<void()> redraw;  // a redraw presents (and so lets the framebuffer capture take) the paused frame
};

// One request for the capture thread. Every buffer is shared, never copied.
struct CaptureRequest {
    std::string_view tag;
    std::shared_ptr<const FrameCapture> source;
    std::uint32_t prepared_width = 0, prepared_height = 0;
    std::shared_ptr<const PixelBuffer> prepared;
    QImage ui;  // packed into RGB rows on the capture thread
    std::uint64_t session = 0, capture = 0;
    std::array<float, 4> video_rect{};
    float scale = 1;
};

struct FrameIntegrityConfig {
    DiagnosticsOutput output;
    std::chrono::milliseconds settle{500};
    std::function<void(std::string_view)> trace;  // trace_line by default
    std::function<Result<ThreadHandle>(ThreadHandle::Body)> spawn;  // "frame-capture", 2 MiB stack by default
    // Asks the window backend for the framebuffer of the frame just requested (session, sequence, capture, size).
    std::function<void(std::uint64_t, std::uint64_t, std::uint64_t, std::uint32_t, std::uint32_t)> arm_framebuffer;
};

// The capture bookkeeping of one process: the last assigned frame, the pause tracker, the counter of queued
// requests (six at most) and the worker. UI-thread methods except where said.
class FrameIntegrityCapture {
public:
    explicit FrameIntegrityCapture(FrameIntegrityConfig config);
    FrameIntegrityCapture(const FrameIntegrityCapture&) = delete;
    FrameIntegrityCapture& operator=(const FrameIntegrityCapture&) = delete;
    ~FrameIntegrityCapture();  // shut_down()

    // Right after the tick assigned a software frame to the window (the previous record is released).
    void remember_assigned_frame(std::uint64_t session, std::uint32_t width, std::uint32_t height,
                                 std::shared_ptr<const PixelBuffer> prepared,
                                 std::shared_ptr<const FrameCapture> source);
    // For every status of the loaded current session: a change to paused requests "pause-ack" at once and
    // "pause-settled" when the pause still holds after the settle interval.
    void track_pause(const CaptureWindow& window, std::uint64_t session, bool paused);
    // Never blocks; every outcome is a trace line or silence.
    void request(const CaptureWindow& window, std::uint64_t session, std::string_view tag);
    // Writes what was queued, then ends the thread and joins it. Idempotent.
    void shut_down();

private:
    struct Worker;
    void run(Worker& worker);
    void write_capture(const GuardedFolder& run_folder, const CaptureRequest& request);
    bool offer(CaptureRequest request);

    FrameIntegrityConfig config_;
    struct Assigned {
        std::uint64_t session = 0;
        std::uint32_t width = 0, height = 0;
        std::shared_ptr<const PixelBuffer> prepared;
        std::shared_ptr<const FrameCapture> source;
    };
    std::optional<Assigned> assigned_;
    struct Pause {
        std::uint64_t session = 0;
        bool paused = false;
        std::uint64_t generation = 0;
    } pause_;
    std::atomic<std::uint64_t> counter_{0};
    bool disabled_ = false;  // the thread could not be started
    std::unique_ptr<Worker> worker_;
};

// The process's captures, writing to diagnostics_output(); made on first use. UI thread.
FrameIntegrityCapture& frame_integrity_capture();
// Ends the process's capture thread when it was ever made. UI thread, at shutdown.
void shut_down_frame_capture();

// null for equal buffers, {"length_mismatch":true} when one is a prefix of the other, else the position of the
// first differing byte: "byte", "channel" (byte mod 3), "x" and "y" (pixel of byte div 3 in rows of `width`).
nlohmann::json first_byte_difference(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b,
                                     std::uint32_t width);

}  // namespace brisquelle
