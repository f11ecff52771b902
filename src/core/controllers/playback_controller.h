#pragma once
// Playback and the watch page's video: the video output and the playback service, opening a video (its stream
// from the cache or an extraction thread) and ending its session, the service's frames and events, the player's
// commands, the position saves and the history view of a loaded video. UI thread.
//
// Start-up: start() once the run context exists, then begin_tick_clocks() with the timers. Tick: the tick_*
// steps in the tick's order. Shutdown: end_session(), release_window_video(), release_service(), in the run's
// shutdown order.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QString>

#include "base/stream_quality.h"
#include "base/video_entry.h"
#include "core/controllers/playback_state.h"
#include "core/main_window/gl_video_notifier.h"
#include "library/position_saver.h"
#include "platform/clock.h"
#include "playback/playback_service.h"
#include "tools/youtube/stream_resolve.h"

namespace brisquelle {

struct RunContext;
class UpNext;

class PlaybackController {
public:
    struct Setup {
        std::function<std::int64_t()> wall_file_time;  // now in file-time units: the stream cache's expiry
        ResolveServices resolve;
        std::function<Result<PlaybackServiceHandle>(SoftwareRenderMode, std::shared_ptr<GlVideoSlot>)> service;
        PositionSaverHandle& saver;
        // The history gained the row of a loaded video: the history page, when shown, takes it.
        std::function<void()> history_written;
    };
    PlaybackController(const RunContext& run, UpNext& up_next, Setup setup);

    // Chooses the video output (OpenGL unless BRISQUELLE_VIDEO_OUTPUT is "software" or the window cannot) and
    // starts the playback service.
    [[nodiscard]] Status start();
    void wire_callbacks();
    // The software path's render stages in the trace, when the player or cadence trace is on.
    void trace_render_stages();
    void begin_tick_clocks(Instant now);

    // Opening and closing a video.
    void open_video(VideoEntry entry, StreamQuality quality, std::uint32_t auto_limit, double start, bool paused,
                    bool reveal);
    void stop_session();
    // Plays row `index` of the up-next list. `reveal` is the user's opening; autoplay leaves the player where it
    // is and the keyboard focus where the user has it.
    void play_up_next(int index, bool reveal);
    // `only_when_moved`: nothing is written when the place is the one saved last (a paused video's).
    void request_position_save(bool ended, bool only_when_moved = false);
    void on_window_close();

    // The tick's steps, in the tick's order.
    void tick_display_size();
    void tick_cadence_line();
    void tick_video_frame();
    void tick_events();
    void apply_stream_resolved(StreamResolved resolved);
    // The watched video's decoded thumbnail (the watch page's avatar when the channel has no logo), or none.
    void show_current_video_thumbnail();
    void tick_graphics_status();
    void tick_position_save();

    // Shutdown, in the run's order: the session ends; the OpenGL video path frees its render context and texture
    // while the window still has its surface (also at the close request and the end of the event loop: once;
    // later attaches are refused), so that the player's drop at the service join finds nothing attached; the
    // service is joined and the OpenGL notifier goes.
    void end_session();
    void release_window_video();
    void release_service();

    const PlaybackState& state() const { return state_; }
    const std::optional<VideoEntry>& current_video() const { return state_.current_video; }
    bool opengl_output() const { return gl_.has_value(); }

private:
    void choose_video_output();
    void render_stage(int stage);
    // The frame-integrity capture follows the player's pause, when it traces.
    void track_capture_pause(bool pause);
    void apply_event(const PlaybackEvent& event);
    void apply_status(const event::Status& status);
    void write_history();
    void apply_history_written(const Status& written);
    void show_playback_failure(const std::string& stage, const std::string& detail);
    void update_quality_options(const std::optional<std::vector<std::string>>& labels);
    void send_command(PlayerCommand command);
    void on_seek(float seconds);
    void on_back_to_live();
    void on_pause();
    void on_stop();
    void on_quality_changed(const QString& label);

    const RunContext& run_;
    UpNext& up_next_;
    Setup setup_;
    PlaybackState state_;
    std::optional<GlVideoNotifier> gl_;
    std::optional<PlaybackServiceHandle> service_;
    std::uint32_t default_auto_limit_ = 720;
    bool window_video_released_ = false;
    bool position_saves_ended_ = false;  // by the window's close, whose save is the last
    bool no_sound_told_ = false;         // the no-sound notice was shown in this run

    // What the tick's playback steps keep from one tick to the next.
    struct TickRecord {
        Instant cadence_line_time{};
        Instant position_save_time{};
        std::optional<Instant> last_assignment;
        std::optional<double> ui_interval_seconds;
        std::string hardware_decoder;
        std::uint64_t present_frame_counter = 0;
        std::optional<Instant> before_render;
        bool reported_mute = false;  // the mute state of the last playback status
    } tick_;
    // The place of the last position save that reached the saver.
    struct SavedPlace {
        std::string video_id;
        double position = 0;
        double duration = 0;
        bool ended = false;
        bool operator==(const SavedPlace&) const = default;
    };
    std::optional<SavedPlace> last_saved_;
};

}  // namespace brisquelle
