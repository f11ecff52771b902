#pragma once
// The application run: builds the main window, starts the workers, wires the window's callbacks, runs the 1 s
// search watchdog and the 16 ms UI tick, and shuts everything down in order. Everything here runs on the UI
// thread; workers reach it only through the channels that the tick polls.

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
#include <variant>
#include <vector>

#include "core/app_state.h"
#include "core/channel_pages.h"
#include "library/database.h"
#include "library/position_saver.h"
#include "core/main_window/gl_video_notifier.h"
#include "core/main_window/main_window.h"
#include "core/rows/video_rows.h"
#include "core/tick_pace.h"
#include "core/thumbnail_book.h"
#include "platform/channel.h"
#include "platform/clock.h"
#include "playback/playback_service.h"
#include "tools/engine/engine_updater.h"
#include "tools/youtube/stream_resolve.h"

namespace brisquelle {

inline constexpr std::uint64_t kSearchPageSize = 24;
inline constexpr std::uint64_t kSuggestionsCount = 16;
inline constexpr std::size_t kSuggestionsQueryCharacters = 120;

// The video site's watch address of a video.
std::string watch_address(std::string_view video_id);

// What a search thread sends back.
struct SearchDone {
    std::uint64_t number = 0;
    Result<std::vector<VideoEntry>> result = Error{};
};
using WorkerResult = std::variant<SearchDone, StreamResolved>;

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

    // The bodies of the two timers.
    void tick();
    void search_watchdog_tick();
    // A change for the tick's pace: back to every 16 ms at once.
    void tick_change_seen();

    MainWindow& main_window() { return main_window_; }
    QQuickWindow* window() const { return window_; }
    const AppState& state() const { return state_; }
    const std::vector<VideoEntry>& shown_entries() const { return shown_; }
    const SuggestionsState& suggestions() const { return suggestions_; }
    const std::vector<VideoEntry>& up_next_queue() const { return up_next_queue_; }
    const LastSearch& last_search() const { return last_search_; }
    const SearchState& search_state() const { return search_; }
    const LibraryConnection& library() const { return *db_; }
    bool opengl_output() const { return gl_.has_value(); }
    std::size_t background_threads() const { return background_.running(); }
    const QTimer& ui_timer() const { return ticker_; }

    // Window operations shared by several handlers.
    void set_cinema_mode(bool on);
    void reveal_player();
    void focus_player();
    void close_playback_session();
    // The OpenGL video path frees its render context and texture while the window still has its surface (the
    // close request, or the end of the event loop for any other reason), so that the player's drop at the
    // service join finds nothing attached. Once; later attaches are refused.
    void release_window_video();
    void show_playback_failure(const std::string& stage, const std::string& detail);

    // Opening and closing a video.
    void open_video(VideoEntry entry, StreamQuality quality, std::uint32_t auto_limit, double start, bool paused,
                    bool reveal);
    void stop_session();
    void request_position_save(bool ended);

private:
    bool guard() const;
    Status start_steps();
    void choose_video_output();
    void read_settings_into_window();
    void wire_callbacks_engine();
    void wire_callbacks_watch_page();
    void wire_callbacks_search();
    void wire_callbacks_remaining();

    // Tick phases.
    void tick_display_size();
    void tick_cadence_line();
    void tick_video_frame();
    void tick_playback_events();
    void apply_event(const PlaybackEvent& event);
    void apply_status(const event::Status& status);
    void write_history();
    void apply_history_written(const Status& written);
    void tick_thumbnails(bool search_trace);
    void refresh_thumbnail_rows();
    // The watched video's decoded thumbnail (the watch page's avatar when the channel has no logo), or none.
    void show_current_video_thumbnail();
    void tick_worker_results();
    void apply_search_done(SearchDone done);
    void apply_stream_resolved(StreamResolved resolved);
    void tick_watch_suggestions();
    void tick_notice();
    void tick_graphics_status();
    void tick_position_save();
    void tick_engine_report();
    void render_hook(int stage);

    // Search control. A new query empties the result list while it runs; a larger count of the same query
    // keeps the rows until its results replace them.
    enum class SearchRows { Cleared, Kept };
    void on_search_requested(const QString& text);
    void on_discover_chip(int index);
    void on_search_with_count();
    bool start_search(const std::string& query, std::uint64_t count, SearchRows rows);

    // Handlers of the player, the pages and the window.
    void on_navigate(const QString& page);
    // How `video_list` takes a list (set_video_rows).
    enum class RowsRead { AnotherList, SameListAgain };
    // The favourites or the history as the result list, with the page's status line.
    void show_library_list(LibraryList list, RowsRead read = RowsRead::AnotherList);
    void on_seek(float seconds);
    void on_back_to_live();
    void on_pause();
    void on_stop();
    void on_hide_player();
    void on_cursor_visibility(bool visible);
    void on_quality_changed(const QString& label);
    void send_command(PlayerCommand command);
    void on_window_close();
    // Settings and library.
    void on_history_setting(bool on);
    void on_buffer_setting(int index);
    void on_clear_history();
    void on_tile_favorite(int index);
    void start_engine_operation(EngineCommand command);
    void set_buffer_window(unsigned seconds);

    // The watch-page controller.
    std::optional<VideoEntry> resolve_list_entry(int list_kind, int index) const;
    void toggle_favourite(const VideoEntry& entry);
    void play_up_next_entry(int index);
    void open_video_channel(const VideoEntry& entry);
    void show_watch_suggestions(const std::vector<VideoEntry>& entries);
    void on_video_menu_opened(int list_kind, int index);
    void on_menu_link_copied();
    void on_flag_setting(std::string_view key, bool on);
    void on_play_result(int index);

    // Rows of `video_list`. Another list replaces the rows, unless the rows shown keep their places (more results
    // of the same search); the same list read again (the favourites after a change, the history after a view) is
    // refilled in place, so that the page keeps its scroll and its focused row.
    void set_video_rows(const std::vector<VideoEntry>& entries, RowsRead read = RowsRead::AnotherList);
    ThumbnailLookup thumbnail_lookup() const;
    void update_quality_options(const std::optional<std::vector<std::string>>& labels);

    AppConfig config_;
    const Clock& clock_;
    QThread* ui_thread_ = nullptr;
    bool started_ = false;
    bool shut_down_ = false;
    bool window_video_released_ = false;

    // The window and its scene; the window object lives for the whole run.
    MainWindow main_window_;
    std::optional<QQmlApplicationEngine> engine_;
    QPointer<QQuickWindow> window_;
    std::optional<std::string> scene_error_;

    std::unique_ptr<EngineUpdater> engine_updater_;
    std::filesystem::path library_path_;
    std::optional<LibraryConnection> db_;
    PositionSaverHandle saver_;
    std::unique_ptr<ThumbnailBook> thumbnails_;
    std::vector<VideoEntry> shown_;
    std::optional<GlVideoNotifier> gl_;
    std::optional<PlaybackServiceHandle> playback_;
    std::uint32_t default_auto_limit_ = 720;
    std::shared_ptr<Channel<WorkerResult>> results_ = std::make_shared<Channel<WorkerResult>>();
    std::shared_ptr<Channel<WatchSuggestionsResult>> suggestion_results_ =
        std::make_shared<Channel<WatchSuggestionsResult>>();
    SuggestionsState suggestions_;
    std::vector<VideoEntry> up_next_queue_;
    AppState state_;
    ChannelPages channel_pages_;
    LastResults last_results_;
    SearchState search_;
    LastSearch last_search_;
    std::optional<VideoEntry> menu_entry_;
    BackgroundThreads background_;

    QTimer watchdog_;
    QTimer ticker_;
    TickPace pace_;
    bool first_frame_shown_ = true;  // false from the show of `run` to the window's first frame
    bool engine_begun_ = false;
    std::unique_ptr<ChangeWatch> change_watch_;

    // The tick's own record.
    struct TickState {
        Instant search_trace_time{};
        Instant cadence_line_time{};
        std::optional<Instant> last_assignment;
        std::optional<double> ui_interval_seconds;
        std::string hardware_decoder;
        Instant position_save_time{};
        QString notice_text;
        Instant notice_seen_at{};
        std::uint64_t present_frame_counter = 0;
        std::optional<Instant> before_render;
        bool reported_mute = false;  // the mute state of the last playback status
    } tick_;
};

// The graphical application between the graphical start and the end of the process.
[[nodiscard]] Status run_app();

}  // namespace brisquelle
