#pragma once
// Everything the program tells a running player (asynchronous commands) and everything libmpv tells it back
// (the event queue, drained without waiting).

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "playback/libmpv.h"
#include "playback/player_properties.h"

namespace brisquelle {

struct TogglePause {};
struct Seek {
    double position = 0;  // seconds from the start
};
struct Volume {
    double volume = 0;  // nominally 0..100
};
struct Mute {
    bool mute = false;
};
struct Speed {
    double factor = 1;
};
struct StopPlayback {};
// The user's commands; the index of each alternative is its tag.
using PlayerCommand = std::variant<TogglePause, Seek, Volume, Mute, Speed, StopPlayback>;

struct FileLoaded {};
struct FileEnded {};
struct PlayerFailure {
    std::string message;
    // The reply identifier of the command that failed; absent for a failure of the stream itself.
    std::optional<std::uint64_t> reply_id;
};
// The file has sound but no audio output could be opened: its picture plays alone.
struct SoundOutputUnavailable {};
// The playback (re)started with an audio output open.
struct SoundOutputOpen {};
using PlayerNotice = std::variant<FileLoaded, FileEnded, PlayerFailure, SoundOutputUnavailable, SoundOutputOpen>;

// The shortest decimal text that reads back as the same double, without exponent ("0", "12.5", "-0").
std::string mpv_number_text(double value);

// Queues one command; its reply comes back with `reply_id` (the playback service gives its session, so that a
// late reply is told apart from the next session's). A word holding NUL: "Commande invalide".
[[nodiscard]] Status send_player_command(const LibMpv& lib, mpv_handle* handle,
                                         const std::vector<std::string>& words, std::uint64_t reply_id = 0);

// The command's words after its checks and clamps; a value out of its domain: "Commande du lecteur invalide".
[[nodiscard]] Result<std::vector<std::string>> player_command_words(const PlayerCommand& command);
[[nodiscard]] Status apply_player_command(const PlayerCommand& command, const LibMpv& lib, mpv_handle* handle,
                                          std::uint64_t reply_id = 0);

// At most 64 pending events, without waiting; property changes go into `properties` when given. `more`, when
// given, tells whether the bound ended the drain (events may be left, and libmpv does not announce them again).
std::vector<PlayerNotice> drain_player_events(const LibMpv& lib, mpv_handle* handle,
                                              ObservedProperties* properties = nullptr, bool* more = nullptr);

// Whether libmpv's "current-ao" names an output that reaches a device (its null output does not).
bool sound_output_plays(const std::optional<std::string>& current_ao);

// Property reads of the playback code: a failed read or a non-finite number is absent.
std::optional<double> read_mpv_double(const LibMpv& lib, mpv_handle* handle, const char* name);
std::optional<bool> read_mpv_flag(const LibMpv& lib, mpv_handle* handle, const char* name);
// A video side: unreadable or non-finite is 0, else clamped to 0..4294967295 and truncated.
std::uint32_t read_mpv_size(const LibMpv& lib, mpv_handle* handle, const char* name);

}  // namespace brisquelle
