/*
 * Measures the software video renderer without any window. write_hd_clip produces an uncompressed
 * test clip; measure_hd_render plays it in a loop through a player, takes frames from the player's
 * slot and times their arrival after a warm-up. hd_render_report then turns the collected counts
 * and gaps into JSON. Once the player exists, each return from the measurement first stops and
 * drops it.
 */
#include "diagnostics/hd_render.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include <fmt/format.h>

#include "platform/diagnostics_output.h"
#include "platform/files.h"
#include "playback/player.h"
#include "playback/player_commands.h"

namespace brisquelle {
namespace {

namespace fs = std::filesystem;

// 30 frames at the 30 per second given in the clip's header make one second of video, so the
// measurement depends on looping.
constexpr std::uint32_t kClipWidth = 1920, kClipHeight = 1080, kClipFrames = 30;

nlohmann::json finite_or_null(double value) { return std::isfinite(value) ? nlohmann::json(value) : nullptr; }

nlohmann::json optional_number(const std::optional<double>& value) {
    return value ? finite_or_null(*value) : nlohmann::json(nullptr);
}

// Builds one 4:2:0 frame: 2,073,600 luma bytes, then two chroma planes of a quarter of that each,
// 1,036,800 bytes together. With the 6-byte marker, that is 3,110,406 bytes.
std::string hd_clip_frame(std::uint32_t f) {
    const std::size_t luma = std::size_t{kClipWidth} * kClipHeight;
    std::string frame = "FRAME\n";
    frame.reserve(6 + luma * 3 / 2);
    for (std::uint32_t y = 0; y < kClipHeight; ++y) {
        for (std::uint32_t x = 0; x < kClipWidth; ++x) frame.push_back(static_cast<char>(hd_clip_luma(f, x, y)));
    }
    // 128 is the neutral chroma value, so the picture is pure grey.
    frame.append(luma / 2, static_cast<char>(128));  // both chroma planes
    return frame;
}

}  // namespace

// Five bands of 216 rows carry vertical stripes 1, 2, 4, 8 and 16 pixels wide, which move left by
// one pixel per frame. Frame 1, x 3, y 500 is in band 2: the mask is 4, (1 + 3) & 4 is set, and
// the value is 30. The min keeps rows beyond 1079 in the last band.
std::uint8_t hd_clip_luma(std::uint32_t frame, std::uint32_t x, std::uint32_t y) {
    const std::uint32_t mask = 1u << std::min<std::uint32_t>(y / 216, 4);
    return ((frame + x) & mask) == 0 ? 210 : 30;
}

Status write_hd_clip(const fs::path& path) {
    // O_EXCL makes the call fail on an existing path, and that failure returns before the cleanup,
    // so the removal below concerns only a file created here.
    UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd.valid()) return system_error(errno);
    Status written = write_all_bytes(fd.get(), fmt::format("YUV4MPEG2 W{} H{} F30:1 Ip A1:1 C420jpeg\n", kClipWidth,
                                                     kClipHeight));
    for (std::uint32_t f = 0; written && f < kClipFrames; ++f) written = write_all_bytes(fd.get(), hd_clip_frame(f));
    // Closed by hand because a write error may surface only at close; release stops UniqueFd from
    // closing the descriptor a second time.
    if (written && ::close(fd.release()) != 0) written = system_error(errno);
    if (!written) {
        std::error_code ec;
        // The removal's own error is ignored so that the caller gets the one that caused it.
        fs::remove(path, ec);
    }
    return written;
}

nlohmann::json hd_render_report(const HdMeasurement& m) {
    std::vector<double> gaps = m.gaps_ms;
    std::sort(gaps.begin(), gaps.end());
    double sum = 0;
    for (const double gap : gaps) sum += gap;
    nlohmann::json report;
    // Three gaps of 40 ms give 3 × 1000 / 120 = 25. Gaps summing to 0 would give infinity, which
    // is written as null.
    report["consumer_hz"] = gaps.empty() ? nlohmann::json(0) : finite_or_null(gaps.size() * 1000.0 / sum);
    report["decoder_drops"] = optional_number(m.decoder_drops);
    report["frames"] = m.frames;
    report["fullscreen_ui_fps_measured"] = false;
    // Integer division keeps the index below the size: 40 gaps give index 38, a single gap index
    // 0.
    report["gap_p95_ms"] = gaps.empty() ? nlohmann::json(0) : finite_or_null(gaps[gaps.size() * 95 / 100]);
    report["measurement_seconds"] = kHdMeasurementSeconds;
    // Created as an object first, so a run without sizes shows {} instead of lacking the key.
    report["observed_sizes"] = nlohmann::json::object();
    for (const auto& [size, count] : m.sizes) report["observed_sizes"][size] = count;
    report["scope"] = "software-libmpv-and-preparation-no-ui-no-audio-no-compressed-codec";
    report["source"] = "local-yuv420-1920x1080-30fps";
    report["target_height"] = m.target_height;
    report["vo_drops"] = optional_number(m.vo_drops);
    report["warmup_seconds"] = kHdWarmupSeconds;
    return report;
}

Result<HdRun> measure_hd_render(const fs::path& clip, int target_height) {
    using Clock = std::chrono::steady_clock;
    const SoftwareRenderMode mode = target_height == 540
                                        ? SoftwareRenderMode{}
                                        : SoftwareRenderMode{SoftwareRenderMode::Kind::Ceiling, target_height};
    auto config = std::make_shared<SoftwareRenderConfig>(mode);
    // The shared configuration is filled before the player that receives it is created.
    config->display_size.store(pack_size(kStableRenderSize));
    config->video_size.store(pack_size(FrameSize{kClipWidth, kClipHeight}));
    config->source_rate.store(30000);

    StreamInfo stream;
    stream.video_url = clip.string();
    stream.height = kClipHeight;
    PlayerSettings settings{.start = 0, .volume = 0, .mute = true, .pause = false, .buffer_seconds = 30};
    auto created = create_player(&stream, settings, SoftwareOutput{config});
    if (!created) return std::move(created).error();
    std::unique_ptr<Player> player = std::move(*created);
    // Moves the player away, so nothing may use it after this call.
    const auto finish = [&] {
        (void)apply_player_command(StopPlayback{}, player->lib(), player->handle());
        drop_player(std::move(player));
    };

    // Looping is set before the load, so it already applies when the short clip reaches its end.
    for (const auto& words : {std::vector<std::string>{"set", "loop-file", "inf"},
                              std::vector<std::string>{"loadfile", clip.string(), "replace"}}) {
        if (auto sent = send_player_command(player->lib(), player->handle(), words); !sent) {
            finish();
            return std::move(sent).error();
        }
    }
    HdRun run;
    run.measurement.target_height = target_height;
    const auto start = Clock::now();
    std::optional<Clock::time_point> previous;
    while (Clock::now() - start < std::chrono::seconds(kHdWarmupSeconds + kHdMeasurementSeconds)) {
        std::optional<std::string> failure;
        if (player->render_errors) failure = player->render_errors->try_receive();
        // Events are drained even when a render error was found; the first failure message is the
        // one kept.
        for (auto& notice : drain_player_events(player->lib(), player->handle(), &player->properties)) {
            if (auto* failed = std::get_if<PlayerFailure>(&notice); failed && !failure) failure = failed->message;
        }
        if (failure) {
            finish();
            return error(*failure);
        }
        if (auto frame = player->slot->take()) {
            const auto now = Clock::now();
            // Frames from the warm-up are taken and discarded. They do not set previous either, so
            // no gap reaches back into the warm-up.
            if (now - start >= std::chrono::seconds(kHdWarmupSeconds) && frame->pixels) {
                ++run.measurement.frames;
                ++run.measurement.sizes[fmt::format("{}x{}", frame->width, frame->height)];
                // The first measured frame has no predecessor: 60 frames give 59 gaps.
                if (previous) {
                    run.measurement.gaps_ms.push_back(
                        std::chrono::duration<double, std::milli>(now - *previous).count());
                }
                previous = now;
                run.last_frame = std::move(*frame);
            }
        }
        // Polling avoids a busy loop, but a frame is noticed up to about one sleep after its
        // arrival, which limits the precision of each gap.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // An empty run is an error, so it cannot pass for a measurement of zeros.
    if (run.measurement.frames == 0) {
        finish();
        return error(fmt::format("Sonde {}p : aucune image reçue du renderer logiciel.", target_height));
    }
    // Both counters are read while the player still exists, before finish drops it.
    run.measurement.decoder_drops = read_mpv_double(player->lib(), player->handle(), "decoder-frame-drop-count");
    run.measurement.vo_drops = read_mpv_double(player->lib(), player->handle(), "frame-drop-count");
    finish();
    return run;
}

}  // namespace brisquelle
