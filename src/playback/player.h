#pragma once
// A Player: one libmpv core made ready to play one stream, with its video output (the software render thread
// or the window's OpenGL hand-off), and the buffer profiles that turn 15/30/60 s into cache options.

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "platform/threads.h"
#include "playback/gl_handoff.h"
#include "playback/mpv_core.h"
#include "playback/player_properties.h"
#include "playback/render_config.h"
#include "playback/render_loop.h"
#include "base/stream_info.h"

namespace brisquelle {

struct SoftwareOutput {
    std::shared_ptr<const SoftwareRenderConfig> config;
};
struct OpenGlOutput {
    std::shared_ptr<GlVideoSlot> slot;
};
using VideoOutput = std::variant<SoftwareOutput, OpenGlOutput>;

struct PlayerSettings {
    double start = 0;   // seconds
    double volume = 0;  // 0..100
    bool mute = false;
    bool pause = false;
    int buffer_seconds = 30;
    // Called on any thread, quickly and without libmpv calls, whenever the player has news for its owner: a
    // libmpv event, a rendered frame, a render error. None: the owner looks by itself.
    std::function<void()> on_news;
};

// Owned by one thread ("mpv-service", or the main thread of a console mode); destroyed by drop_player.
struct Player {
    MpvCoreRef core;
    ObservedProperties properties;  // kept current by drain_player_events
    std::shared_ptr<RenderSlot> slot;
    std::shared_ptr<TextChannel> render_errors;  // fatal texts of the render thread; none on OpenGL
    // Software output only.
    std::shared_ptr<RenderWake> wake;
    ThreadHandle render_thread;
    // OpenGL output only.
    std::shared_ptr<GlVideoSlot> gl_slot;
    // The settings' news callback, where libmpv's wake-up callback finds it; removed from the core at shut-down.
    std::unique_ptr<std::function<void()>> news;

    const LibMpv& lib() const { return core->lib(); }
    mpv_handle* handle() const { return core->handle(); }
    bool is_opengl() const { return gl_slot != nullptr; }

    Player() = default;
    Player(Player&&) noexcept = default;
    // Shuts this player down first, then takes over the other's core and output.
    Player& operator=(Player&& other) noexcept;
    ~Player() { shut_down(); }

    // Stops and joins the render thread (which frees the software context), asks the UI thread to detach an
    // OpenGL context, and lets go of the core. False when the UI thread kept the context attached: the core then
    // lives on in the UI thread's share. Idempotent.
    bool shut_down();
};

using BufferOptions = std::vector<std::pair<std::string, std::string>>;

// The 11 cache options of a buffer target, in profile order.
BufferOptions buffer_profile_options(int seconds);
[[nodiscard]] Result<int> validate_buffer_seconds(int seconds);
std::string software_context_error(const std::string& text);

// `stream` absent (console modes): no list options. The stream itself is loaded afterwards with "loadfile".
[[nodiscard]] Result<std::unique_ptr<Player>> create_player(const StreamInfo* stream, const PlayerSettings& settings,
                                                            const VideoOutput& output);
// The same with a given binding (a function-table stand-in in tests) and the render thread's clock.
[[nodiscard]] Result<std::unique_ptr<Player>> create_player_with(LibMpvRef lib, const StreamInfo* stream,
                                                                 const PlayerSettings& settings,
                                                                 const VideoOutput& output,
                                                                 const Clock& render_clock = SteadyClock::instance());

void drop_player(std::unique_ptr<Player> player);

// The OpenGL hand-off of player_gl.cpp: attach waits at most kGlAttachWait, detach at most kGlDetachWait.
[[nodiscard]] Status attach_gl_player(GlVideoSlot& slot, const MpvCoreRef& core);
// False when the context is still attached after kGlDetachWait.
bool detach_gl_player(GlVideoSlot& slot);

}  // namespace brisquelle
