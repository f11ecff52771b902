/*
 * Turns the user's commands into libmpv argument lists, queues them without blocking, and turns
 * libmpv's events back into notices for the caller. A command passes from apply_player_command
 * through player_command_words, which rejects or clamps its values, to send_player_command, which
 * hands the words over. The returned Status covers only these steps; a failure while libmpv runs
 * the command shows up later in drain_player_events as a PlayerFailure carrying the same reply
 * identifier. The drain also feeds property changes into ObservedProperties. The read_mpv_
 * functions ask libmpv directly and wait for its answer.
 */
#include "playback/player_commands.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "base/trace.h"
#include "platform/memory.h"

namespace brisquelle {
namespace {

// Bounds one drain, so that a steady flow of events cannot hold the calling thread.
constexpr int kMaxEventsPerDrain = 64;

// Serves the trace line only; drain_player_events decides by the libmpv constants. A number
// without a case, such as 1, reads "unknown".
const char* end_reason_name(int reason) {
    switch (reason) {
        case 0: return "eof";
        case 2: return "stop";
        case 3: return "quit";
        case 4: return "error";
        case 5: return "redirect";
        default: return "unknown";
    }
}

// NaN fails both tests and infinity fails the second, so a seek accepts only zero, negative zero
// included, and finite positive numbers.
bool is_start_like(double value) { return value == 0 || (std::isfinite(value) && value > 0); }

// Asks libmpv for each track's type until one is "audio". An unreadable count means no tracks, and
// an unreadable type does not match.
bool has_sound_track(const LibMpv& lib, mpv_handle* handle) {
    const double count = read_mpv_double(lib, handle, "track-list/count").value_or(0);
    // The clamp comes before the cast because converting a double outside the range of int is
    // undefined. It also limits the loop to 64 property reads.
    const int tracks = static_cast<int>(std::clamp(count, 0.0, 64.0));
    for (int i = 0; i < tracks; ++i) {
        const std::string name = fmt::format("track-list/{}/type", i);
        if (read_mpv_property_sanitized(lib, handle, name.c_str()) == "audio") return true;
    }
    return false;
}

}  // namespace

bool sound_output_plays(const std::optional<std::string>& current_ao) {
    return current_ao && !current_ao->empty() && *current_ao != "null";
}

std::string mpv_number_text(double value) {
    // Fixed notation can be long: the largest double has 309 digits, and the smallest ones need
    // over 320 characters after the point. 400 holds any finite value with its sign. to_chars
    // ignores the locale, so the decimal mark is a point, as libmpv expects.
    char buffer[400];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    if (ec != std::errc()) return "0";
    return std::string(buffer, end);
}

Status send_player_command(const LibMpv& lib, mpv_handle* handle, const std::vector<std::string>& words,
                           std::uint64_t reply_id) {
    // front() on an empty list is undefined, hence the placeholder.
    trace_line_fmt("player.command {}", words.empty() ? std::string("empty") : words.front());
    // These pointers borrow the text of `words`, which must stay unchanged until mpv_command_async
    // returns; libmpv copies the arguments during the call.
    std::vector<const char*> argv;
    argv.reserve(words.size() + 1);
    for (const auto& word : words) {
        // A C string ends at its first NUL, so libmpv would receive a word cut short and run a
        // different command from the one given.
        if (word.find('\0') != std::string::npos) return error("Commande invalide");
        argv.push_back(word.c_str());
    }
    // libmpv finds the end of the list by this null pointer; the reserve above counts it.
    argv.push_back(nullptr);
    return mpv_error_text(lib, lib.mpv_command_async(handle, reply_id, argv.data()));
}

// Touches no player, so the checks can run without a libmpv handle.
Result<std::vector<std::string>> player_command_words(const PlayerCommand& command) {
    const Error invalid = error("Commande du lecteur invalide");
    return std::visit(
        [&](const auto& c) -> Result<std::vector<std::string>> {
            using T = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<T, TogglePause>) {
                // libmpv flips its own state, so the current pause state need not be read first
                // and two quick toggles cancel out.
                return std::vector<std::string>{"cycle", "pause"};
            } else if constexpr (std::is_same_v<T, Seek>) {
                if (!is_start_like(c.position)) return invalid;
                // Without "absolute" libmpv would take the number as an offset from the current
                // position. A position of 12.5 gives "seek", "12.5", "absolute". There is no upper
                // limit here.
                return std::vector<std::string>{"seek", mpv_number_text(c.position), "absolute"};
            } else if constexpr (std::is_same_v<T, Volume>) {
                // std::clamp lets NaN through, since its comparisons with NaN are false, so the
                // finite test must come first.
                if (!std::isfinite(c.volume)) return invalid;
                // A volume of 130 is sent as "100" and -5 as "0", without an error.
                return std::vector<std::string>{"set", "volume", mpv_number_text(std::clamp(c.volume, 0.0, 100.0))};
            } else if constexpr (std::is_same_v<T, Mute>) {
                return std::vector<std::string>{"set", "mute", c.mute ? "yes" : "no"};
            } else if constexpr (std::is_same_v<T, Speed>) {
                if (!std::isfinite(c.factor)) return invalid;
                // A factor of 8 is sent as "4" and 0 as "0.25".
                return std::vector<std::string>{"set", "speed", mpv_number_text(std::clamp(c.factor, 0.25, 4.0))};
            } else {
                // Takes whatever alternative has no branch above, which is StopPlayback alone. A
                // new command needs its own branch, or it would stop the playback.
                return std::vector<std::string>{"stop"};
            }
        },
        command);
}

Status apply_player_command(const PlayerCommand& command, const LibMpv& lib, mpv_handle* handle,
                            std::uint64_t reply_id) {
    auto words = player_command_words(command);
    // An invalid command ends here, before anything is queued, so no reply will arrive for it.
    if (!words) return std::move(words).error();
    return send_player_command(lib, handle, *words, reply_id);
}

// Notices keep the order of the events. An event and its data stay valid only until the next
// mpv_wait_event on this handle, so whatever is kept must be copied within the same turn of the
// loop. One thread at a time may wait on a handle.
std::vector<PlayerNotice> drain_player_events(const LibMpv& lib, mpv_handle* handle,
                                              ObservedProperties* properties, bool* more) {
    std::vector<PlayerNotice> notices;
    // Only an empty queue clears this. After exactly 64 events it stays true even if none is left,
    // and the caller's next drain finds that out.
    if (more != nullptr) *more = true;
    for (int n = 0; n < kMaxEventsPerDrain; ++n) {
        const mpv_event* event = lib.mpv_wait_event(handle, 0);
        if (event == nullptr || event->event_id == MPV_EVENT_NONE) {
            if (more != nullptr) *more = false;
            break;
        }
        switch (event->event_id) {
            case MPV_EVENT_COMMAND_REPLY:
                // A command that succeeded gives no notice.
                if (event->error < 0) {
                    trace_line_fmt("player.command-reply error={} reply={}", event->error, event->reply_userdata);
                    notices.push_back(
                        PlayerFailure{mpv_error_text(lib, event->error).error().message, event->reply_userdata});
                }
                break;
            case MPV_EVENT_END_FILE: {
                const auto* end = static_cast<const mpv_event_end_file*>(event->data);
                // Leaves the switch, not the loop: the drain goes on with the next event.
                if (end == nullptr) break;
                const int reason = static_cast<int>(end->reason);
                trace_line_fmt("player.end-file reason={} reason-code={} error={} event-error={}",
                               end_reason_name(reason), reason, end->error, event->error);
                // libmpv has closed the file's decoders, whose threads leave their freed frames in heaps of their own.
                return_free_pages_to_the_system();
                // Stop, quit and redirect match none of these branches: they are traced but give
                // no notice.
                if (reason == MPV_END_FILE_REASON_EOF) {
                    notices.emplace_back(std::in_place_type<FileEnded>);
                } else if (reason == MPV_END_FILE_REASON_ERROR && end->error == MPV_ERROR_AO_INIT_FAILED) {
                    // libmpv keeps the failure of the audio output as the file's outcome even though the picture
                    // played to its end: that file ended.
                    notices.emplace_back(std::in_place_type<SoundOutputUnavailable>);
                    notices.emplace_back(std::in_place_type<FileEnded>);
                } else if (reason == MPV_END_FILE_REASON_ERROR) {
                    // The error text is asked for only with a negative code, since libmpv reports
                    // failures as negative numbers and a success has no error to read.
                    std::string detail = end->error < 0 ? mpv_error_text(lib, end->error).error().message
                                                        : std::string("flux indisponible");
                    notices.push_back(PlayerFailure{fmt::format(
                        "Lecture interrompue : {}. Vérifiez la connexion et les codecs, puis réessayez.", detail)});
                }
                break;
            }
            case MPV_EVENT_FILE_LOADED:
                trace_line("player.file-loaded");
                notices.emplace_back(std::in_place_type<FileLoaded>);
                break;
            case MPV_EVENT_PLAYBACK_RESTART:
                // libmpv opens its audio output before the playback (re)starts; when every output fails it plays
                // the sound into its null output (or, told otherwise, drops the track).
                if (sound_output_plays(read_mpv_property_sanitized(lib, handle, "current-ao"))) {
                    notices.emplace_back(std::in_place_type<SoundOutputOpen>);
                } else if (has_sound_track(lib, handle)) {
                    // A file without a sound track gives neither notice. This event also follows
                    // each seek, so the same sound notice can come several times for one file.
                    trace_line("player.sound-output.unavailable");
                    notices.emplace_back(std::in_place_type<SoundOutputUnavailable>);
                }
                break;
            case MPV_EVENT_PROPERTY_CHANGE:
                // The event's reply_userdata is the index that ObservedProperties::observe
                // registered, which tells apply() which property changed.
                if (properties != nullptr && event->data != nullptr) {
                    properties->apply(event->reply_userdata, *static_cast<const mpv_event_property*>(event->data));
                }
                break;
            case MPV_EVENT_VIDEO_RECONFIG:
                trace_line_fmt("player.video-reconfigured {}x{}", read_mpv_size(lib, handle, "video-params/w"),
                               read_mpv_size(lib, handle, "video-params/h"));
                break;
            default:
                break;
        }
    }
    return notices;
}

std::optional<double> read_mpv_double(const LibMpv& lib, mpv_handle* handle, const char* name) {
    double value = 0;
    // libmpv converts integer properties to the requested double, so counts and sizes can be read
    // this way too.
    if (lib.mpv_get_property(handle, name, MPV_FORMAT_DOUBLE, &value) < 0 || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

std::optional<bool> read_mpv_flag(const LibMpv& lib, mpv_handle* handle, const char* name) {
    // libmpv writes a flag as an int; the address of a bool would be too small for it.
    int flag = 0;
    if (lib.mpv_get_property(handle, name, MPV_FORMAT_FLAG, &flag) < 0) return std::nullopt;
    return flag != 0;
}

std::uint32_t read_mpv_size(const LibMpv& lib, mpv_handle* handle, const char* name) {
    double value = read_mpv_double(lib, handle, name).value_or(0);
    // Clamped first because casting a double outside the target range is undefined; 1919.6 becomes
    // 1919.
    return static_cast<std::uint32_t>(std::clamp(value, 0.0, 4294967295.0));
}

}  // namespace brisquelle
