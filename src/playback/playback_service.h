#pragma once
// The playback service "mpv-service": owns the process's one player, carries out the UI's requests, relays the
// newest software frame into the FrameMailbox, reports the state every 200 ms while it moves (and once after a
// change while it does not), and lets a player that stayed stopped, or kept after a Close, for 300 s go. The
// thread sleeps until a request, news of its player (libmpv's wake-up, a rendered frame) or the next of those
// times: a paused, stopped or kept player, or none, costs it no wake-up.

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

#include "platform/clock.h"
#include "platform/threads.h"
#include "platform/channel.h"
#include "playback/playback_messages.h"
#include "playback/player.h"
#include "playback/player_reaper.h"
#include "playback/player_stats.h"
#include "playback/render_config.h"
#include "playback/video_frame.h"

namespace brisquelle {

using RequestChannel = Channel<PlaybackRequest>;
using EventChannel = Channel<PlaybackEvent>;

// What a service is built from; tests give a function-table binding and a manual clock.
struct PlaybackServiceParts {
    std::shared_ptr<RequestChannel> requests;
    std::shared_ptr<EventChannel> events;
    std::shared_ptr<SoftwareRenderConfig> config;
    std::shared_ptr<FrameMailbox> mailbox;
    std::shared_ptr<GlVideoSlot> gl_slot;  // none: software output only
    const Clock* clock = &SteadyClock::instance();
    std::function<Result<LibMpvRef>()> load_lib = load_libmpv;
};

// Owned worker thread state ("mpv-service"); also driven pass by pass by tests.
class PlaybackService {
public:
    explicit PlaybackService(PlaybackServiceParts parts);
    ~PlaybackService();

    // One pass of the loop without its wait; false once Shutdown was handled.
    bool pass();
    // Passes until Shutdown or a stop request; at a stop the requests already queued are handled, then the
    // service shuts down as at Shutdown.
    void run(std::stop_token stop);

    bool has_player() const { return player_ != nullptr; }
    // How long the loop may wait for a request or the player's news after a pass at `now`: until the next status,
    // measuring duty or idle expiry that is due, else without bound (none).
    std::optional<Duration> idle_wait(Instant now) const;

private:
    void handle(request::Open& open);
    void handle(const request::Command& command);
    void handle(const request::LiveSeek& seek);
    void handle(const request::Stop& stop);
    void handle(const request::Close& close);
    void handle(const request::Shutdown&) {}  // handled by pass()

    [[nodiscard]] Status change_buffer(int seconds);
    [[nodiscard]] Status reuse_player(const request::Open& open);
    void open_new_player(const request::Open& open);
    bool same_stream(const StreamInfo& stream) const;
    void relay_player(Instant now);
    // When the next status is due: at the poll's pace while the position moves (a file plays, or a paused live
    // stream's window grows), once after anything libmpv announced while it does not, never while stopped or
    // closed.
    std::optional<Instant> next_status() const;
    // A file is loaded and not paused.
    bool playing() const;
    void poll_status(Instant now);
    // The end of the file: Ended, or Interrupted when it came well before the known length of a non-live file.
    void send_end();
    // A sound output that went away while the file plays (its server died: libmpv's null output took over) is
    // looked for again every 5 s while the video plays.
    void follow_sound(Instant now);
    // The file's end, or its session's: nothing of its sound is followed any more.
    void forget_file();
    void expire_idle(Instant now);
    void shut_down();
    void destroy_player();
    // A Close or a new player's Open: the old player, a software one (an OpenGL one is kept or detached from the
    // window here), is dropped by the reaper while the service goes on.
    void release_player();
    void send(PlaybackEvent event);
    void send_error(std::string message);

    PlaybackServiceParts parts_;
    std::uint64_t session_ = 0;
    std::unique_ptr<Player> player_;
    PlayerReaper reaper_;
    std::optional<StreamInfo> stream_;
    int player_buffer_seconds_ = 30;
    bool stopped_ = false;
    // Since a Stop, or since the Close that kept an OpenGL player: the idle expiry counts from here.
    std::optional<Instant> idle_since_;
    std::optional<event::VideoInfo> last_video_info_;
    bool error_in_pass_ = false;
    std::optional<std::uint64_t> no_sound_session_;  // the session whose missing sound output was reported
    Instant last_status_, last_live_trace_, last_snapshot_;
    std::uint64_t status_changes_ = 0;  // the player's announcements that the last status had seen
    // A file loaded and no status has carried its duration yet: the window cannot seek until one does.
    bool duration_pending_ = false;
    bool file_playing_ = false;    // from its load to its end, or the session's
    bool file_had_sound_ = false;  // the file's playback started with a sound output
    std::optional<Instant> sound_retry_;  // while the file's sound output is lost: the next look for one
    StatisticsProbe probe_;
};

// UI thread. Releasing the handle, or moving another over it, stops "mpv-service" after the requests already
// sent (it then drops its player) and joins it. A moved-from handle refuses requests.
class PlaybackServiceHandle {
public:
    PlaybackServiceHandle(std::shared_ptr<RequestChannel> requests, std::shared_ptr<EventChannel> events,
                          std::shared_ptr<SoftwareRenderConfig> config, std::shared_ptr<FrameMailbox> mailbox,
                          ThreadHandle thread);
    PlaybackServiceHandle(PlaybackServiceHandle&&) noexcept = default;
    PlaybackServiceHandle& operator=(PlaybackServiceHandle&& other) noexcept;
    PlaybackServiceHandle(const PlaybackServiceHandle&) = delete;
    PlaybackServiceHandle& operator=(const PlaybackServiceHandle&) = delete;
    ~PlaybackServiceHandle() { shutdown_playback_service(); }

    // False when the service is gone (the request is dropped).
    bool send(PlaybackRequest request) const { return requests_ && requests_->send(std::move(request)); }
    std::optional<PlaybackEvent> poll_event() const { return events_ ? events_->try_receive() : std::nullopt; }
    std::optional<PlaybackEvent> wait_event(std::chrono::milliseconds timeout) const {
        return events_ ? events_->receive_for(timeout) : std::nullopt;
    }
    const std::shared_ptr<SoftwareRenderConfig>& render_config() const { return config_; }
    const std::shared_ptr<FrameMailbox>& frame_mailbox() const { return mailbox_; }

    // Stops and joins the service; later requests are refused. A second call does nothing.
    void shutdown_playback_service();

private:
    std::shared_ptr<RequestChannel> requests_;
    std::shared_ptr<EventChannel> events_;
    std::shared_ptr<SoftwareRenderConfig> config_;
    std::shared_ptr<FrameMailbox> mailbox_;
    ThreadHandle thread_;
};

// Starts "mpv-service" (2 MiB stack). Fails with "Création du service de lecture : {}" and the system text.
[[nodiscard]] Result<PlaybackServiceHandle> spawn_playback_service(SoftwareRenderMode mode,
                                                                   std::shared_ptr<GlVideoSlot> gl_slot);

}  // namespace brisquelle
