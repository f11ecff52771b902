#pragma once
// The application run: builds the main window, starts the workers and the services the controllers share, builds
// the controllers (each wires its own callbacks), runs the 1 s search watchdog and the 16 ms UI tick, which calls
// the controllers' steps in its order, and shuts everything down in order. Everything here runs on the UI thread;
// workers reach it only through the channels that the tick polls.

#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTimer>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/background_threads.h"
#include "core/controllers/channel_pages.h"
#include "core/controllers/playback_state.h"
#include "core/controllers/run_context.h"
#include "core/controllers/search_controller.h"
#include "core/controllers/settings_table.h"
#include "core/controllers/up_next.h"
#include "core/main_window/main_window.h"
#include "core/tick_pace.h"
#include "core/thumbnail_book.h"
#include "library/database.h"
#include "library/position_saver.h"
#include "platform/channel.h"
#include "platform/clock.h"
#include "playback/playback_service.h"
#include "tools/youtube/stream_resolve.h"

namespace brisquelle {

class EngineController;
class VideoGrid;
class PlaybackController;
class LibraryController;
class NavigationController;
class WatchPageController;

// What the run reaches outside itself; the defaults are the real services. Tests drive time, the wall clock and
// thread creation through it.
struct AppConfig {
    const Clock* clock = &SteadyClock::instance();
    std::function<std::int64_t()> wall_file_time;  // now in file-time units; default: the system clock
    BackgroundThreads::Spawn spawn;                // default: ThreadHandle::spawn
    SuggestionsJob search;                         // default: the yt-dlp search
    ResolveServices resolve;                       // default: the yt-dlp extraction, libmpv preloaded
    // default: spawn_playback_service
    std::function<Result<PlaybackServiceHandle>(SoftwareRenderMode, std::shared_ptr<GlVideoSlot>)> playback;
};

// UI thread.
class App {
public:
    explicit App(AppConfig config = {});
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // Start-up: everything up to the event loop; the window is built but not shown. On failure what was made
    // is released again.
    [[nodiscard]] Status start();
    // Shows the window and runs the event loop until the last window is closed.
    [[nodiscard]] Status run();
    // The shutdown in its order; a second call does nothing.
    void shutdown();
    // What the window manager's close request does: the window's own close, which saves the position, frees the
    // video output and ends the event loop; before the window is shown, the event loop's end.
    void close_as_the_window_does();

    // The bodies of the two timers.
    void tick();
    void search_watchdog_tick();
    // A change for the tick's pace: back to every 16 ms at once.
    void tick_change_seen();
    // A worker handed the UI something (a result, an event, a video frame): the tick runs at the next turn of the
    // event loop instead of up to 16 ms later, and its pace resumes from there.
    void tick_at_once();

    // Opening and closing a video, and cinema mode, as the player's own controls do (for the diagnostics).
    void open_video(VideoEntry entry, StreamQuality quality, std::uint32_t auto_limit, double start, bool paused,
                    bool reveal);
    void stop_session();
    void set_cinema_mode(bool on);

    // What the run holds, once started.
    MainWindow& main_window() { return main_window_; }
    QQuickWindow* window() const { return window_; }
    const PlaybackState& state() const;
    const std::vector<VideoEntry>& shown_entries() const;
    const SuggestionsState& suggestions() const;
    const std::vector<VideoEntry>& up_next_queue() const;
    const LastSearch& last_search() const;
    const SearchState& search_state() const;
    const LibraryConnection& library() const { return *db_; }
    bool opengl_output() const;
    const QTimer& ui_timer() const { return ticker_; }

private:
    bool guard() const;
    Status start_steps();
    Status start_controllers();
    // Tick steps of the run itself.
    void tick_thumbnails(bool search_trace);
    void tick_worker_results();
    // The outcomes of the window's library writes, each to the controller that asked for it.
    void tick_library_writes();
    void tick_notice();
    SettingsContext settings_context();

    AppConfig config_;
    const Clock& clock_;
    QThread* ui_thread_ = nullptr;
    bool started_ = false;
    bool shut_down_ = false;

    // The window and its scene; the window object lives for the whole run.
    MainWindow main_window_;
    std::optional<QQmlApplicationEngine> engine_;
    QPointer<QQuickWindow> window_;
    std::optional<std::string> scene_error_;

    // The services the controllers share; the shutdown releases them in its order.
    std::unique_ptr<EngineController> engine_section_;
    std::filesystem::path library_path_;
    std::optional<LibraryConnection> db_;
    PositionSaverHandle saver_;
    std::unique_ptr<ThumbnailBook> thumbnails_;
    std::shared_ptr<Channel<WorkerResult>> results_ = std::make_shared<Channel<WorkerResult>>();
    BackgroundThreads background_;
    std::optional<RunContext> run_;

    // The controllers, in the order they are built; each keeps its state until the run is destroyed.
    std::unique_ptr<VideoGrid> grid_;
    std::unique_ptr<UpNext> up_next_;
    std::unique_ptr<PlaybackController> playback_;
    ChannelPages channel_pages_;
    std::unique_ptr<LibraryController> library_;
    std::unique_ptr<SearchController> search_;
    std::unique_ptr<NavigationController> navigation_;
    std::unique_ptr<WatchPageController> watch_page_;

    QTimer watchdog_;
    QTimer ticker_;
    TickPace pace_;
    bool first_frame_shown_ = true;  // false from the show of `run` to the window's first frame
    std::unique_ptr<ChangeWatch> change_watch_;

    // The tick's own record.
    struct TickState {
        Instant search_trace_time{};
        QString notice_text;
        Instant notice_seen_at{};
    } tick_;
};

class TerminationSignals;

// The graphical application between the graphical start and the end of the process. Each signal that `termination`
// reports closes it as its window's close does.
[[nodiscard]] Status run_app(TerminationSignals* termination = nullptr);

}  // namespace brisquelle
