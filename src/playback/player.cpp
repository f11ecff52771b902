#include "playback/player.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>

#include "base/text.h"
#include "base/trace.h"
#include "platform/memory.h"
#include "playback/player_commands.h"

namespace brisquelle {
namespace {

constexpr int kOptionNotFound = -5;  // MPV_ERROR_OPTION_NOT_FOUND
constexpr const char* kDefaultHwdec = "auto-safe,auto-copy-safe";

std::string hwdec_value(const LibMpv& lib, bool opengl) {
    if (!opengl) return "no";
    if (const char* env = std::getenv("BRISQUELLE_HWDEC"); env != nullptr && *env != '\0' && is_valid_utf8(env)) {
        return env;
    }
    // Older libraries take one value only: the first entry of the list.
    return libmpv_has_modern_commands(lib) ? kDefaultHwdec : "auto-safe";
}

Status set_option(const LibMpv& lib, mpv_handle* handle, const std::string& name, const std::string& value) {
    const int status = lib.mpv_set_option_string(handle, name.c_str(), value.c_str());
    trace_line_fmt("player.option key={} code={}", name, status);
    if (status >= 0) return {};
    if (status == kOptionNotFound && value == "no" && (name == "load-scripts" || name == "ytdl")) {
        trace_line_fmt("player.option.absent-disabled key={} code={}", name, status);
        return {};
    }
    return error(fmt::format("Initialisation mpv ({}) : {}", name, mpv_error_text(lib, status).error().message),
                 status);
}

std::string options_text(const BufferOptions& options) {
    std::string text = "[";
    for (std::size_t i = 0; i < options.size(); ++i) {
        if (i > 0) text += ", ";
        text += fmt::format("(\"{}\", \"{}\")", options[i].first, options[i].second);
    }
    return text + "]";
}

// Options, initialisation and video output on a fresh core; the caller destroys the core on failure.
Status set_up(Player& player, const StreamInfo* stream, const PlayerSettings& settings, const VideoOutput& output,
              const Clock& render_clock, const BufferOptions& buffer) {
    const LibMpv& lib = player.lib();
    mpv_handle* handle = player.handle();
    const bool opengl = std::holds_alternative<OpenGlOutput>(output);

    // The sound outputs are the system's own servers and devices, tried in turn; none left is playback without
    // sound. The wrappers that libmpv would try after them add no device, and SDL's sets up a D-Bus session of
    // its own first, which can block the player's core for good on a machine without sound. Without an output
    // the sound goes to libmpv's null output rather than being dropped: the track stays, and "ao-reload" takes a
    // sound server that came back.
    BufferOptions options = {{"config", "no"},
                             {"terminal", "no"},
                             {"vo", "libmpv"},
                             {"ao", "pipewire,pulse,alsa,jack"},
                             {"audio-fallback-to-null", "yes"},
                             {"ytdl", "no"},
                             {"osd-level", "0"},
                             {"network-timeout", "15"},
                             {"idle", "yes"},
                             {"load-scripts", "no"},
                             {"hwdec", hwdec_value(lib, opengl)}};
    if (opengl) options.emplace_back("video-timing-offset", "0");
    options.insert(options.end(), buffer.begin(), buffer.end());
    const double volume = std::isnan(settings.volume) ? 0.0 : std::clamp(settings.volume, 0.0, 100.0);
    options.emplace_back("start", mpv_number_text(settings.start > 0 ? settings.start : 0.0));
    options.emplace_back("volume", mpv_number_text(volume));
    options.emplace_back("mute", settings.mute ? "yes" : "no");
    options.emplace_back("pause", settings.pause ? "yes" : "no");
    for (const auto& [name, value] : options) {
        if (auto set = set_option(lib, handle, name, value); !set) return set;
    }

    if (stream != nullptr) {
        if (stream->audio_url) {
            if (auto set = set_mpv_string_list_option(lib, handle, "audio-files", {*stream->audio_url}); !set) {
                return set;
            }
        }
        if (auto set = set_mpv_string_list_option(lib, handle, "http-header-fields", stream->headers); !set) {
            return set;
        }
    }

    trace_line("player.initialize.begin");
    if (auto init = mpv_error_text(lib, lib.mpv_initialize(handle)); !init) {
        return error(fmt::format("Initialisation libmpv : {}", init.error().message), init.error().code);
    }
    trace_line("player.initialize.end");
    if (auto observed = ObservedProperties::observe(lib, handle); !observed) return observed;
    if (settings.on_news) {
        player.news = std::make_unique<std::function<void()>>(settings.on_news);
        lib.mpv_set_wakeup_callback(
            handle, [](void* news) { (*static_cast<std::function<void()>*>(news))(); }, player.news.get());
    }

    player.slot = std::make_shared<RenderSlot>();
    player.render_errors = std::make_shared<TextChannel>();

    if (const auto* gl = std::get_if<OpenGlOutput>(&output)) {
        if (auto attached = attach_gl_player(*gl->slot, player.core); !attached) return attached;
        player.gl_slot = gl->slot;
        return {};
    }

    trace_line("player.render-context.create.begin api=sw");
    char api[] = MPV_RENDER_API_TYPE_SW;
    mpv_render_param params[] = {{MPV_RENDER_PARAM_API_TYPE, api}, {MPV_RENDER_PARAM_INVALID, nullptr}};
    mpv_render_context* context = nullptr;
    if (auto created = mpv_error_text(lib, lib.mpv_render_context_create(&context, handle, params)); !created) {
        return error(software_context_error(created.error().message), created.error().code);
    }
    trace_line("player.render-context.create.end");

    player.wake = std::make_shared<RenderWake>();
    RenderLoopParts parts{player.render_errors, {}, player.slot, std::get<SoftwareOutput>(output).config,
                          player.wake, MpvRenderContext(player.core, context), &render_clock, settings.on_news};
    auto thread = ThreadHandle::spawn(
        "mpv-render",
        [parts = std::make_shared<RenderLoopParts>(std::move(parts))](std::stop_token stop) mutable {
            parts->stop = std::move(stop);
            run_software_render_loop(std::move(*parts));
        },
        kLargeThreadStack);
    if (!thread) {
        // The lambda (and with it the render context) is gone: only the core remains to destroy.
        return error(fmt::format("Création du thread de rendu : {}", thread.error().message));
    }
    player.render_thread = std::move(thread).value();
    return {};
}

}  // namespace

BufferOptions buffer_profile_options(int seconds) {
    const std::string secs = std::to_string(seconds == 15 ? 15 : seconds == 60 ? 60 : seconds);
    const char* forward = seconds == 15 ? "33554432" : seconds == 60 ? "134217728" : "67108864";
    const char* backward = seconds == 15 ? "4194304" : seconds == 60 ? "16777216" : "8388608";
    return {{"cache", "yes"},
            {"cache-on-disk", "no"},
            {"demuxer-thread", "yes"},
            {"demuxer-readahead-secs", secs},
            {"cache-secs", secs},
            {"demuxer-max-bytes", forward},
            {"demuxer-max-back-bytes", backward},
            {"cache-pause", "yes"},
            {"cache-pause-initial", "no"},
            {"cache-pause-wait", "1"},
            {"demuxer-cache-wait", "no"}};
}

Result<int> validate_buffer_seconds(int seconds) {
    if (seconds == 15 || seconds == 30 || seconds == 60) return seconds;
    return error("Choisissez un tampon de 15, 30 ou 60 secondes.");
}

std::string software_context_error(const std::string& text) {
    return fmt::format("Création du contexte vidéo logiciel : {}", text);
}

Result<std::unique_ptr<Player>> create_player(const StreamInfo* stream, const PlayerSettings& settings,
                                              const VideoOutput& output) {
    auto lib = load_libmpv();
    if (!lib) return std::move(lib).error();
    return create_player_with(std::move(lib).value(), stream, settings, output);
}

Result<std::unique_ptr<Player>> create_player_with(LibMpvRef lib, const StreamInfo* stream,
                                                   const PlayerSettings& settings, const VideoOutput& output,
                                                   const Clock& render_clock) {
    trace_line("player.api.ready");
    const BufferOptions buffer = buffer_profile_options(settings.buffer_seconds);
    trace_line_fmt("perf.buffer.config target-secs={} options={}", settings.buffer_seconds, options_text(buffer));
    mpv_handle* handle = lib->mpv_create();
    if (handle == nullptr) return error("Impossible de créer le lecteur");

    auto player = std::make_unique<Player>();
    player->core = std::make_shared<MpvCore>(std::move(lib), handle);
    if (auto ready = set_up(*player, stream, settings, output, render_clock, buffer); !ready) {
        trace_line("player.setup.failed before-loadfile=true");
        // Nothing else holds the core yet: releasing the player destroys it.
        return std::move(ready).error();
    }
    return player;
}

Player& Player::operator=(Player&& other) noexcept {
    if (this != &other) {
        shut_down();
        core = std::move(other.core);
        properties = other.properties;
        slot = std::move(other.slot);
        render_errors = std::move(other.render_errors);
        wake = std::move(other.wake);
        render_thread = std::move(other.render_thread);  // this one is empty since shut_down
        gl_slot = std::move(other.gl_slot);
        news = std::move(other.news);
    }
    return *this;
}

namespace {

constexpr std::chrono::milliseconds kOutputCloseBound{500};

// libmpv's video thread waits up to 200 ms for a frame it handed over that nobody draws, and freeing the render
// context waits for that thread: a playing core is stopped first, while the render thread still draws what it is
// handed, until the core is idle (its video output closed) or the bound passes. The caller reads this core's events.
void close_video_output(const LibMpv& lib, mpv_handle* handle) {
    int idle = 0;
    if (lib.mpv_get_property(handle, "idle-active", MPV_FORMAT_FLAG, &idle) < 0 || idle != 0) return;
    if (!send_player_command(lib, handle, {"stop"})) return;
    const auto until = std::chrono::steady_clock::now() + kOutputCloseBound;
    while (std::chrono::steady_clock::now() < until) {
        if (lib.mpv_wait_event(handle, 0.05)->event_id == MPV_EVENT_IDLE) return;
    }
}

}  // namespace

bool Player::shut_down() {
    if (!core) return true;
    if (render_thread.joinable()) {
        close_video_output(lib(), handle());
        render_thread.request_stop();
        render_thread.join();  // frees the software render context before the core goes
    }
    const bool detached = gl_slot == nullptr || detach_gl_player(*gl_slot);
    // The core may outlive this player in the UI thread's share: libmpv calls nothing of it after this.
    if (news) lib().mpv_set_wakeup_callback(handle(), nullptr, nullptr);
    // The core is destroyed with the last share; an OpenGL context the UI thread still holds keeps its own.
    core.reset();
    return detached;
}

void drop_player(std::unique_ptr<Player> player) {
    if (!player) return;
    trace_line("player.drop.begin");
    if (player->shut_down()) trace_line("player.drop.end");
    // A player dropped before its file's end sends no end of file that is read: the threads its core joined as it
    // went left their heaps full of freed frames and packets.
    return_free_pages_to_the_system();
}

}  // namespace brisquelle
