#include "playback/playback_service.h"

#include <algorithm>
#include <cmath>

#include "base/cadence.h"
#include "base/trace.h"
#include "playback/live_timeline.h"

namespace brisquelle {
namespace {

constexpr int kRequestsPerPass = 32;
constexpr std::chrono::milliseconds kStatusInterval{200};
constexpr std::chrono::seconds kLiveTraceInterval{2};
constexpr std::chrono::milliseconds kSnapshotInterval{500};
constexpr std::chrono::seconds kIdleExpiry{300};
// A non-live file that libmpv ends this far before its known length was cut off (libmpv reports a stream that
// stopped coming as an end of file); a file played to its end stops within a frame or two of it.
constexpr double kEarlyEndSeconds = 5;
// While a video plays without the sound output it had (libmpv fell back to its null output), the output is
// reloaded this often, so that a sound server that came back is taken; libmpv itself does not look again.
constexpr std::chrono::seconds kSoundRetry{5};
// The reply identifier of a command whose failure nobody is told of: no session has it.
constexpr std::uint64_t kUnreportedReply = 0;

constexpr const char* kBufferOptionsSentOnReuse[] = {"cache-secs", "demuxer-readahead-secs", "demuxer-max-bytes",
                                                      "demuxer-max-back-bytes"};

bool start_like(double value) { return value == 0 || (std::isfinite(value) && value > 0); }

}  // namespace

PlaybackService::PlaybackService(PlaybackServiceParts parts)
    : parts_(std::move(parts)), probe_(parts_.clock->now()) {
    last_status_ = last_live_trace_ = last_snapshot_ = parts_.clock->now();
}

PlaybackService::~PlaybackService() { destroy_player(); }

void PlaybackService::send(PlaybackEvent event) { parts_.events->send(std::move(event)); }

void PlaybackService::send_error(std::string message) { send(event::Error{session_, std::move(message)}); }

void PlaybackService::destroy_player() { drop_player(std::move(player_)); }

void PlaybackService::release_player() { reaper_.drop(std::move(player_)); }

std::optional<Duration> PlaybackService::idle_wait(Instant now) const {
    std::optional<Instant> next;
    const auto consider = [&](std::optional<Instant> at) {
        if (at && (!next || *at < *next)) next = at;
    };
    consider(next_status());
    if (player_ && !stopped_) consider(probe_.next_run());
    if (player_ && !stopped_ && playing()) consider(sound_retry_);
    if (player_ && player_stats_snapshot_armed()) consider(last_snapshot_ + kSnapshotInterval);
    if (idle_since_) consider(*idle_since_ + kIdleExpiry);
    if (!next) return std::nullopt;
    return *next > now ? *next - now : Duration::zero();
}

void PlaybackService::run(std::stop_token stop) {
    // Between passes only a request, the player's news (both end the wait through the request channel) or a due
    // time can give a pass work.
    while (!stop.stop_requested()) {
        if (!pass()) return;
        (void)parts_.requests->wait_for_item(stop, idle_wait(parts_.clock->now()));
    }
    // Requests sent before the stop (the Close of the running session) are still carried out, in order; the
    // handle closed the channel first, so this ends.
    while (parts_.requests->size() > 0) {
        if (!pass()) return;
    }
    shut_down();
}

void PlaybackService::shut_down() {
    trace_line("service.shutdown");
    stream_.reset();
    last_video_info_.reset();
    destroy_player();
    reaper_ = PlayerReaper{};  // every player released before is gone too
}

bool PlaybackService::pass() {
    for (int n = 0; n < kRequestsPerPass; ++n) {
        auto request = parts_.requests->try_receive();
        if (!request) break;
        if (std::holds_alternative<request::Shutdown>(*request)) {
            shut_down();
            return false;
        }
        std::visit([&](auto& r) { handle(r); }, *request);
    }
    const Instant now = parts_.clock->now();
    if (player_) relay_player(now);
    if (player_stats_snapshot_armed() && now - last_snapshot_ >= kSnapshotInterval) {
        if (player_) publish_player_stats_snapshot(player_->lib(), player_->handle());
        last_snapshot_ = now;
    }
    expire_idle(now);
    return true;
}

bool PlaybackService::same_stream(const StreamInfo& stream) const {
    return stopped_ && player_ && stream_ && stream.video_url == stream_->video_url &&
           stream.audio_url == stream_->audio_url && stream.headers == stream_->headers &&
           stream.height == stream_->height && stream.qualities == stream_->qualities;
}

void PlaybackService::handle(request::Open& open) {
    if (open.session < session_) return;
    parts_.config->video_size.store(0);
    parts_.config->ui_frame_interval_us.store(0);
    parts_.config->generation.fetch_add(1);
    session_ = open.session;
    trace_line_fmt("service.open session={}", session_);
    forget_file();
    // What libmpv announces from here on belongs to the new stream.
    if (player_) player_->properties.forget_last_numbers();

    const bool same = same_stream(open.stream);
    if (!same && !(player_ && player_->is_opengl())) {
        open_new_player(open);
        return;
    }
    trace_line_fmt("perf.player.reused session={}", session_);
    if (!same) {
        // An OpenGL player keeps its window context across streams: re-point it.
        const LibMpv& lib = player_->lib();
        std::vector<std::string> audio;
        if (open.stream.audio_url) audio.push_back(*open.stream.audio_url);
        Status pointed = set_mpv_string_list_option(lib, player_->handle(), "audio-files", audio);
        if (pointed) pointed = set_mpv_string_list_option(lib, player_->handle(), "http-header-fields",
                                                          open.stream.headers);
        if (!pointed) {
            send_error(pointed.error().message);
            stopped_ = false;
            idle_since_.reset();
            return;
        }
        stream_ = open.stream;
    }
    if (auto changed = change_buffer(open.buffer_seconds); !changed) {
        // The player and its stream stay as they were: only the buffer change failed.
        send_error(changed.error().message);
        stopped_ = false;
        idle_since_.reset();
        return;
    }
    if (auto reused = reuse_player(open); !reused) {
        if (!player_->is_opengl()) destroy_player();
        stream_.reset();
        send_error(reused.error().message);
    } else {
        send(event::PlayerReady{session_, true});
    }
    stopped_ = false;
    idle_since_.reset();
}

Status PlaybackService::change_buffer(int seconds) {
    if (seconds == player_buffer_seconds_) return {};
    for (const auto& [name, value] : buffer_profile_options(seconds)) {
        if (std::find(std::begin(kBufferOptionsSentOnReuse), std::end(kBufferOptionsSentOnReuse), name) ==
            std::end(kBufferOptionsSentOnReuse)) {
            continue;
        }
        if (auto set = send_player_command(player_->lib(), player_->handle(), {"set", "options/" + name, value},
                                            session_);
            !set) {
            return set;
        }
    }
    player_buffer_seconds_ = seconds;
    return {};
}

Status PlaybackService::reuse_player(const request::Open& open) {
    const LibMpv& lib = player_->lib();
    mpv_handle* handle = player_->handle();
    if (auto s = apply_player_command(Volume{open.volume}, lib, handle, session_); !s) return s;
    if (auto s = apply_player_command(Mute{open.mute}, lib, handle, session_); !s) return s;
    if (auto s = send_player_command(lib, handle, {"set", "pause", open.pause ? "yes" : "no"}, session_); !s) return s;
    if (!start_like(open.start)) return error("Position de reprise invalide");
    const std::string start = "start=" + mpv_number_text(open.start == 0 ? 0.0 : open.start);
    std::vector<std::string> words = {"loadfile", open.stream.video_url, "replace"};
    // Libraries before client API 2.3 take no index word.
    if (libmpv_has_modern_commands(lib)) words.push_back("-1");
    words.push_back(start);
    return send_player_command(lib, handle, words, session_);
}

void PlaybackService::open_new_player(const request::Open& open) {
    release_player();
    stream_ = open.stream;
    trace_line_fmt("perf.player.new session={}", session_);
    stopped_ = false;
    idle_since_.reset();
    player_buffer_seconds_ = open.buffer_seconds;

    auto lib = parts_.load_lib();
    if (!lib) {
        // Both attempts fail on the load; the OpenGL one is traced as a fallback all the same.
        if (parts_.gl_slot) trace_line_fmt("perf.gl.fallback {}", lib.error().message);
        send_error(lib.error().message);
        return;
    }
    const PlayerSettings settings{open.start, open.volume, open.mute, open.pause, open.buffer_seconds,
                                  [requests = parts_.requests] { requests->wake(); }};
    Result<std::unique_ptr<Player>> created = error("");
    bool have = false;
    if (parts_.gl_slot) {
        created = create_player_with(*lib, &open.stream, settings, OpenGlOutput{parts_.gl_slot});
        have = created.ok();
        if (!have) trace_line_fmt("perf.gl.fallback {}", created.error().message);
    }
    if (!have) {
        created = create_player_with(*lib, &open.stream, settings, SoftwareOutput{parts_.config});
        if (!created) {
            send_error(created.error().message);
            return;
        }
    }
    std::unique_ptr<Player> player = std::move(created).value();
    if (auto loaded = send_player_command(player->lib(), player->handle(),
                                          {"loadfile", open.stream.video_url, "replace"}, session_);
        !loaded) {
        drop_player(std::move(player));
        send_error(loaded.error().message);
        return;
    }
    player_ = std::move(player);
    send(event::PlayerReady{session_, false});
}

void PlaybackService::handle(const request::Command& command) {
    if (command.session != session_ || !player_) return;
    if (auto applied = apply_player_command(command.command, player_->lib(), player_->handle(), session_);
        !applied) {
        send_error(applied.error().message);
    }
}

void PlaybackService::handle(const request::LiveSeek& seek) {
    if (seek.session != session_ || stopped_ || !player_) return;
    std::optional<LiveTimeline> window;
    if (stream_) window = read_live_timeline(player_->lib(), player_->handle(), *stream_);
    if (window) {
        const double span = window->end - window->start;
        const double target = seek.offset.value_or(std::max(span - 1, 0.0));
        if (start_like(target) && target <= span) {
            Status sought =
                apply_player_command(Seek{window->start + target}, player_->lib(), player_->handle(), session_);
            if (sought && !seek.offset) {
                sought = send_player_command(player_->lib(), player_->handle(), {"set", "pause", "no"}, session_);
            }
            if (!sought) send_error(sought.error().message);
            return;
        }
    }
    trace_line("ui.live-seek-unavailable");
}

void PlaybackService::handle(const request::Stop& stop) {
    if (stop.session < session_) return;
    session_ = stop.session;
    idle_since_ = parts_.clock->now();
    forget_file();
    trace_line_fmt("service.stop session={} keep-context=true", session_);
    if (player_) {
        if (auto stopped = apply_player_command(StopPlayback{}, player_->lib(), player_->handle(), session_);
            !stopped) {
            destroy_player();
            stream_.reset();
            send_error(stopped.error().message);
        }
    }
    send(event::Stopped{session_});
    stopped_ = true;
}

void PlaybackService::handle(const request::Close& close) {
    if (close.session < session_) return;
    trace_line_fmt("service.close session={}", close.session);
    session_ = close.session;
    idle_since_.reset();
    forget_file();
    if (player_ && player_->is_opengl()) {
        // Kept for the next video, which then needs no new render context; let go after the idle expiry.
        (void)apply_player_command(StopPlayback{}, player_->lib(), player_->handle(), session_);
        idle_since_ = parts_.clock->now();
    } else {
        release_player();
    }
    stream_.reset();
    trace_line_fmt("service.closed session={}", session_);
    send(event::Closed{session_});
    stopped_ = false;
}

void PlaybackService::relay_player(Instant now) {
    error_in_pass_ = false;
    if (auto render_error = player_->render_errors->try_receive()) {
        error_in_pass_ = true;
        send_error(std::move(*render_error));
    }
    if (auto frame = player_->slot->take()) {
        if (stopped_) {
            record_cadence("service-stopped-suppressed", session_, Duration::zero(), true);
        } else {
            const Duration age = since(frame->rendered_at, now);
            const bool replaced = parts_.mailbox->put(session_, std::move(*frame));
            record_cadence("service-queue", session_, age, replaced);
            trace_line_fmt("service.frame.latest session={} replaced={}", session_, replaced);
        }
    }
    bool more_events = false;
    for (auto& notice : drain_player_events(player_->lib(), player_->handle(), &player_->properties, &more_events)) {
        if (stopped_) continue;
        if (std::holds_alternative<FileLoaded>(notice)) {
            trace_line_fmt("service.loaded session={} video={}x{}", session_,
                           read_mpv_size(player_->lib(), player_->handle(), "video-params/w"),
                           read_mpv_size(player_->lib(), player_->handle(), "video-params/h"));
            send(event::Loaded{session_});
            duration_pending_ = true;
            forget_file();
            file_playing_ = true;
        } else if (std::holds_alternative<FileEnded>(notice)) {
            forget_file();
            send_end();
        } else if (std::holds_alternative<SoundOutputOpen>(notice)) {
            file_had_sound_ = true;
        } else if (std::holds_alternative<SoundOutputUnavailable>(notice)) {
            // libmpv says it again at every seek and at the end of the file.
            if (no_sound_session_ != session_) send(event::NoSoundOutput{session_});
            no_sound_session_ = session_;
        } else if (auto* failure = std::get_if<PlayerFailure>(&notice)) {
            if (failure->reply_id && *failure->reply_id != session_) {
                // A late reply to a command of an earlier session: this session's stream is not at fault.
                trace_line_fmt("service.command-reply.stale session={} reply={}", session_, *failure->reply_id);
                continue;
            }
            error_in_pass_ = true;
            send_error(std::move(failure->message));
        }
    }
    if (!stopped_) follow_sound(now);
    if (!stopped_) probe_.maybe_run(player_->lib(), player_->handle(), session_, now, *parts_.clock);
    // The status that first carries a loaded file's duration goes out as soon as libmpv announces it, not at the
    // next poll: until it arrives the window plays the video but cannot seek (digit keys, seek bar).
    const bool duration_news = duration_pending_ && player_->properties.number(Observed::Duration).has_value();
    const std::optional<Instant> status_due = next_status();
    if (!stopped_ && (duration_news || (status_due && *status_due <= now))) poll_status(now);
    // libmpv announces new events only: those the drain left are read in the next pass, at once.
    if (more_events) parts_.requests->wake();
    if (error_in_pass_ && !player_->is_opengl()) destroy_player();
}

void PlaybackService::forget_file() {
    file_playing_ = false;
    file_had_sound_ = false;
    sound_retry_.reset();
}

bool PlaybackService::playing() const {
    const ObservedProperties& props = player_->properties;
    return props.number(Observed::TimePos).has_value() && !props.flag(Observed::Pause).value_or(false);
}

std::optional<Instant> PlaybackService::next_status() const {
    // Stopped, or closed (no stream): the session has nothing more to report.
    if (!player_ || stopped_ || !stream_) return std::nullopt;
    const ObservedProperties& props = player_->properties;
    const bool moving = playing() || (stream_->active_live() && props.number(Observed::TimePos).has_value());
    if (!moving && props.changes() == status_changes_) return std::nullopt;
    return last_status_ + kStatusInterval;
}

void PlaybackService::send_end() {
    const ObservedProperties& props = player_->properties;
    const std::optional<double> position = props.last_number(Observed::TimePos);
    const std::optional<double> duration = props.last_number(Observed::Duration);
    const bool live = stream_ && stream_->active_live();
    if (!live && position && duration && *duration - *position > kEarlyEndSeconds) {
        trace_line_fmt("service.ended-early session={} position={:.3f} duration={:.3f}", session_, *position,
                       *duration);
        send(event::Interrupted{session_, *position, *duration});
        return;
    }
    send(event::Ended{session_});
}

void PlaybackService::follow_sound(Instant now) {
    const LibMpv& lib = player_->lib();
    mpv_handle* handle = player_->handle();
    if (!file_playing_ || !file_had_sound_ || sound_output_plays(player_->properties.text(Observed::CurrentAo))) {
        if (sound_retry_ && file_playing_) trace_line_fmt("service.sound.back session={}", session_);
        sound_retry_.reset();
        return;
    }
    if (!sound_retry_) {
        trace_line_fmt("service.sound.lost session={}", session_);
        sound_retry_ = now + kSoundRetry;
        return;
    }
    if (now < *sound_retry_ || !playing()) return;
    sound_retry_ = now + kSoundRetry;
    // The sound resumes in step with the picture, which goes on untouched; with no server yet, libmpv falls back
    // to its null output again.
    trace_line_fmt("service.sound.retry session={}", session_);
    (void)send_player_command(lib, handle, {"ao-reload"}, kUnreportedReply);
}

// Reads only what libmpv announced; the live window alone is read on the spot, and only for a live stream.
void PlaybackService::poll_status(Instant now) {
    const ObservedProperties& props = player_->properties;
    const std::uint32_t width = props.size(Observed::VideoWidth);
    const std::uint32_t height = props.size(Observed::VideoHeight);
    if (parts_.config->render_mode().kind != SoftwareRenderMode::Kind::Stable) {
        const double fps = props.number(Observed::ContainerFps).value_or(30);
        parts_.config->video_size.store(pack_size(FrameSize{width, height}));
        if (fps >= 1 && fps <= 240) parts_.config->source_rate.store(static_cast<std::uint64_t>(fps * 1000));
    }
    event::VideoInfo info{session_, width, height, props.text(Observed::HwdecCurrent)};
    if (width > 0 && height > 0 && info != last_video_info_) {
        last_video_info_ = info;
        send(std::move(info));
    }
    std::optional<LiveTimeline> live;
    if (stream_) {
        live = read_live_timeline(player_->lib(), player_->handle(), *stream_);
        if (stream_->active_live() && now - last_live_trace_ >= kLiveTraceInterval) {
            auto flag = [&](Observed property) {
                auto v = props.flag(property);
                return v ? fmt::format("Some({})", *v) : std::string("None");
            };
            trace_line_fmt(
                "perf.live.timeline session={} seekable={} partially-seekable={} separate-audio={} window={}",
                session_, flag(Observed::Seekable), flag(Observed::PartiallySeekable), stream_->audio_url.has_value(),
                live ? fmt::format("Some({})", live_timeline_debug(*live)) : std::string("None"));
            last_live_trace_ = now;
        }
    }
    if (props.number(Observed::Duration)) duration_pending_ = false;
    send(event::Status{session_, props.number(Observed::TimePos).value_or(0),
                       props.number(Observed::Duration).value_or(0), props.flag(Observed::Pause).value_or(false),
                       props.flag(Observed::PausedForCache).value_or(false), props.flag(Observed::Mute).value_or(false),
                       live});
    last_status_ = now;
    status_changes_ = props.changes();
}

void PlaybackService::expire_idle(Instant now) {
    if (!idle_since_ || now - *idle_since_ < kIdleExpiry) return;
    destroy_player();
    stream_.reset();
    trace_line("service.idle-context.expired");
    // A stopped session learns that its player is gone; a closed one had its answer at the Close.
    if (stopped_) send(event::Closed{session_});
    idle_since_.reset();
}

PlaybackServiceHandle::PlaybackServiceHandle(std::shared_ptr<RequestChannel> requests,
                                             std::shared_ptr<EventChannel> events,
                                             std::shared_ptr<SoftwareRenderConfig> config,
                                             std::shared_ptr<FrameMailbox> mailbox, ThreadHandle thread)
    : requests_(std::move(requests)),
      events_(std::move(events)),
      config_(std::move(config)),
      mailbox_(std::move(mailbox)),
      thread_(std::move(thread)) {}

PlaybackServiceHandle& PlaybackServiceHandle::operator=(PlaybackServiceHandle&& other) noexcept {
    if (this != &other) {
        shutdown_playback_service();
        requests_ = std::move(other.requests_);
        events_ = std::move(other.events_);
        config_ = std::move(other.config_);
        mailbox_ = std::move(other.mailbox_);
        thread_ = std::move(other.thread_);  // this one is empty since the shutdown
    }
    return *this;
}

void PlaybackServiceHandle::shutdown_playback_service() {
    if (!thread_.joinable()) return;
    requests_->close();  // later sends fail; what is queued is still handled
    thread_.request_stop();
    thread_.join();
}

Result<PlaybackServiceHandle> spawn_playback_service(SoftwareRenderMode mode, std::shared_ptr<GlVideoSlot> gl_slot) {
    PlaybackServiceParts parts;
    parts.requests = std::make_shared<RequestChannel>();
    parts.events = std::make_shared<EventChannel>();
    parts.config = std::make_shared<SoftwareRenderConfig>(mode);
    parts.mailbox = std::make_shared<FrameMailbox>();
    parts.gl_slot = std::move(gl_slot);
    auto requests = parts.requests;
    auto events = parts.events;
    auto config = parts.config;
    auto mailbox = parts.mailbox;
    auto thread = ThreadHandle::spawn(
        "mpv-service",
        [parts = std::move(parts)](std::stop_token stop) mutable { PlaybackService(std::move(parts)).run(stop); },
        kLargeThreadStack);
    if (!thread) return thread_start_error("Création du service de lecture", thread.error());
    return PlaybackServiceHandle(std::move(requests), std::move(events), std::move(config), std::move(mailbox),
                                 std::move(thread).value());
}

}  // namespace brisquelle
