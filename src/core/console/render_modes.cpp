// Developer render diagnostics. "--diagnose-render" drives the playback service through three sessions on a
// synthetic Y4M clip and checks the frames it hands over.

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <thread>

#include <fmt/format.h>

#include "base/trace.h"
#include "core/console/console_modes.h"
#include "platform/diagnostics_output.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "playback/playback_service.h"

namespace brisquelle {
namespace {

namespace fs = std::filesystem;

// Both sides are even, as the half-size chroma planes of 4:2:0 need. Sixty frames at the header's
// 15 per second last 4 seconds.
constexpr int kProbeWidth = 64, kProbeHeight = 36, kProbeFrames = 60;

// The developer workspace of the diagnostics output, else the local data folder: the probe's clip is a
// temporary input, not an output behind the volume check.
fs::path workspace_folder() {
    const fs::path& root = diagnostics_output().root;
    return root.empty() ? local_data_dir() : root;
}

// Each frame is one flat colour: 2,304 luma bytes, then two chroma planes of 576. Luma climbs by
// 10 from 48 to 198 over sixteen frames and starts again, which gives play_session the changing
// picture it waits for.
std::string probe_clip_bytes() {
    std::string clip = fmt::format("YUV4MPEG2 W{} H{} F15:1 Ip A1:1 C420jpeg\n", kProbeWidth, kProbeHeight);
    const std::size_t luma = kProbeWidth * kProbeHeight, chroma = luma / 4;
    for (int i = 0; i < kProbeFrames; ++i) {
        clip += "FRAME\n";
        clip.append(luma, static_cast<char>(48 + 10 * (i % 16)));
        clip.append(chroma, static_cast<char>(90));
        clip.append(chroma, static_cast<char>(200));
    }
    return clip;
}

Result<fs::path> write_probe_clip() {
    const fs::path folder = workspace_folder() / ".build" / "tmp";
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) return error(ec.message(), ec.value());
    const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(
                           std::chrono::system_clock::now().time_since_epoch())
                           .count();
    const fs::path path = folder / fmt::format("mpv-render-probe-{}-{}.y4m", getpid(), nanos);
    // O_EXCL refuses a name that already exists, O_NOFOLLOW refuses a symbolic link in its place,
    // and mode 0600 limits the file to its owner.
    UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!fd.valid()) return system_error(errno);
    const std::string bytes = probe_clip_bytes();
    std::size_t written = 0;
    // write may accept only part of the data, so each pass continues at the first unwritten byte;
    // a call interrupted by a signal is repeated.
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd.get(), bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A return of 0 sets no errno, so EIO stands in. The cause is saved before the partial
            // file is removed, as that call may change errno.
            const int cause = n < 0 ? errno : EIO;
            fs::remove(path, ec);
            return system_error(cause);
        }
        written += static_cast<std::size_t>(n);
    }
    return path;
}

// What one session has shown so far. first_colour stays empty until a frame that is not black
// arrives, and changing compares later ones with it.
struct SessionOutcome {
    bool ready = false, reused = false, loaded = false, changing = false;
    int lit_frames = 0;
    std::optional<std::array<std::uint8_t, 3>> first_colour;
};

// Opens the clip as one session, waits up to 10 seconds for proof of playback, then stops or
// closes it and waits up to 5 seconds for the confirmation. An error event of this session ends
// either wait.
Status play_session(const PlaybackServiceHandle& service, const fs::path& clip, std::uint64_t session,
                    int buffer_seconds) {
    auto buffer = validate_buffer_seconds(buffer_seconds);
    if (!buffer) return std::move(buffer).error();
    StreamInfo stream;
    stream.video_url = clip.string();
    stream.height = kProbeHeight;
    stream.qualities = {"Auto"};
    if (!service.send(request::Open{stream, session, 0, 0, true, false, *buffer})) {
        return error("Service de lecture arrêté");
    }
    SessionOutcome outcome;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (true) {
        // At most 64 events are taken per pass, so a steady flow of them cannot hold back the
        // frame check or the deadline.
        for (int n = 0; n < 64; ++n) {
            auto e = service.poll_event();
            if (!e) break;
            // The sessions share one service, so events carrying another session's number are
            // passed over.
            if (event_session(*e) != session) continue;
            if (auto* ready = std::get_if<event::PlayerReady>(&*e)) outcome.ready = true, outcome.reused = ready->reused;
            if (std::holds_alternative<event::Loaded>(*e)) outcome.loaded = true;
            if (auto* failed = std::get_if<event::Error>(&*e)) return error(failed->message);
        }
        if (auto taken = service.frame_mailbox()->take(); taken && taken->session == session) {
            const VideoFrame& frame = taken->frame;
            if (frame.width != 960 || frame.height != 540) return error("Taille d’image décodée invalide");
            // Samples the middle pixel, column 480 of row 270: pixel 270 × 960 + 480 = 259,680, at
            // byte 1,038,720.
            const std::uint8_t* p = frame.pixels->data() + (std::size_t{270} * frame.width + 480) * 4;
            const std::array<std::uint8_t, 3> colour{p[2], p[1], p[0]};  // 0xffRRGGBB words
            // One channel above 24 is enough to count the frame as lit; (24, 24, 24) still counts
            // as black.
            if (colour[0] > 24 || colour[1] > 24 || colour[2] > 24) {
                ++outcome.lit_frames;
                if (!outcome.first_colour) outcome.first_colour = colour;
                else if (*outcome.first_colour != colour) outcome.changing = true;
            }
        }
        // Three lit frames of one colour are not enough: a colour different from the first must
        // have appeared as well.
        if (outcome.ready && outcome.loaded && outcome.lit_frames >= 3 && outcome.changing) break;
        if (std::chrono::steady_clock::now() >= deadline) {
            return error(fmt::format(
                "Sonde session {} : chargé={}, images non noires={}, contenu changeant={}. Consultez les traces.",
                session, outcome.loaded, outcome.lit_frames, outcome.changing));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Session 1 must report a new player, and sessions 2 and 3 a reused one.
    if (outcome.reused != (session != 1)) return error("La sonde n’a pas réutilisé le lecteur après Arrêt");
    trace_line_fmt("probe.render.success session={} frames={}", session, outcome.lit_frames);

    // Sessions 1 and 2 are only stopped, which leaves the player for the next one to reuse; the
    // third is closed.
    const bool close = session == 3;
    if (!service.send(close ? PlaybackRequest(request::Close{session}) : PlaybackRequest(request::Stop{session}))) {
        return error("Service de lecture arrêté");
    }
    const auto confirm_deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < confirm_deadline) {
        auto e = service.wait_event(std::chrono::milliseconds(100));
        if (!e || event_session(*e) != session) continue;
        if (auto* failed = std::get_if<event::Error>(&*e)) return error(failed->message);
        // After a stop, either Stopped or Closed ends the wait; after a close, only Closed does.
        if (std::holds_alternative<event::Closed>(*e) || (!close && std::holds_alternative<event::Stopped>(*e))) {
            return {};
        }
    }
    return error("Le lecteur ne confirme pas sa fermeture");
}

// All three sessions go through one service, since reuse of the player could not be observed
// otherwise. The first failure skips the remaining sessions.
Status run_render_probe(const fs::path& clip) {
    auto service = spawn_playback_service(SoftwareRenderMode{}, nullptr);
    if (!service) return std::move(service).error();
    // Session 1 runs with 30 seconds, session 2 with 15 and session 3 with 60, so the reused
    // player also meets a smaller and a larger buffer.
    const int buffers[] = {30, 15, 60};
    for (std::uint64_t session = 1; session <= 3; ++session) {
        if (auto played = play_session(*service, clip, session, buffers[session - 1]); !played) return played;
    }
    return {};  // the handle's release shuts the service down
}

}  // namespace

int run_diagnose_render(ModeArgs) {
    auto clip = write_probe_clip();
    if (!clip) return fail_mode(fmt::format("Diagnostic du rendu : {}", clip.error().message));
    // The service is released when this call returns. The clip is then removed before the result
    // is examined, so a failed probe does not keep it, and an error in removing it is ignored.
    Status probed = run_render_probe(*clip);
    std::error_code ec;
    fs::remove(*clip, ec);
    if (!probed) return fail_mode(fmt::format("Diagnostic du rendu : {}", probed.error().message));
    fmt::print(
        "libmpv : 3 lectures, deux reprises après Arrêt sur le même cœur, images 960×540 non noires et changeantes, "
        "fermeture confirmée, profils de tampon 30/15/60 s appliqués. Affichage de la fenêtre et audio à vérifier "
        "séparément.\n");
    return 0;
}

}  // namespace brisquelle
