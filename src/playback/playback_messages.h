#pragma once
// The messages between the UI and the playback service "mpv-service".

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "playback/live_timeline.h"
#include "playback/player_commands.h"
#include "base/stream_info.h"

namespace brisquelle {

namespace request {
struct Open {
    StreamInfo stream;
    std::uint64_t session = 0;
    double start = 0;
    double volume = 100;
    bool mute = false;
    bool pause = false;
    int buffer_seconds = 30;
};
struct Command {
    PlayerCommand command;
    std::uint64_t session = 0;
};
struct LiveSeek {
    std::optional<double> offset;  // from the start of the live window; absent: back to the live edge
    std::uint64_t session = 0;
};
struct Stop {
    std::uint64_t session = 0;
};
struct Close {
    std::uint64_t session = 0;
};
struct Shutdown {};
}  // namespace request

using PlaybackRequest = std::variant<request::Open, request::Command, request::LiveSeek, request::Stop,
                                     request::Close, request::Shutdown>;

namespace event {
struct Status {
    std::uint64_t session = 0;
    double time_pos = 0;
    double duration = 0;
    bool pause = false;
    bool paused_for_cache = false;
    bool mute = false;
    std::optional<LiveTimeline> live;
};
struct VideoInfo {
    std::uint64_t session = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::optional<std::string> hwdec;
    friend bool operator==(const VideoInfo&, const VideoInfo&) = default;
};
struct PlayerReady {
    std::uint64_t session = 0;
    bool reused = false;
};
struct Stopped {
    std::uint64_t session = 0;
};
struct Closed {
    std::uint64_t session = 0;
};
struct Loaded {
    std::uint64_t session = 0;
};
struct Ended {
    std::uint64_t session = 0;
};
// libmpv ended the file well before its known length (the stream stopped coming): not played to its end.
struct Interrupted {
    std::uint64_t session = 0;
    double position = 0;  // seconds: where it stopped
    double duration = 0;
};
// The session's file has sound that no audio output plays; sent once per session.
struct NoSoundOutput {
    std::uint64_t session = 0;
};
struct Error {
    std::uint64_t session = 0;
    std::string message;
};
}  // namespace event

using PlaybackEvent = std::variant<event::Status, event::VideoInfo, event::PlayerReady, event::Stopped,
                                   event::Closed, event::Loaded, event::Ended, event::Interrupted, event::Error,
                                   event::NoSoundOutput>;

inline std::uint64_t event_session(const PlaybackEvent& e) {
    return std::visit([](const auto& v) { return v.session; }, e);
}

}  // namespace brisquelle
