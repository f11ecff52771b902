// Start-up in its order, the composition of the controllers, the event loop and the shutdown in its order.

#include <QCoreApplication>
#include <QEvent>
#include <QQuickWindow>
#include <QSocketNotifier>
#include <QThread>

#include "base/cadence.h"
#include "base/trace.h"
#include "core/app.h"
#include "core/console/fullscreen_diagnostic.h"
#include "core/controllers/engine_controller.h"
#include "core/controllers/library_controller.h"
#include "core/controllers/navigation.h"
#include "core/controllers/playback_controller.h"
#include "core/controllers/settings_table.h"
#include "core/controllers/video_grid.h"
#include "core/controllers/watch_page.h"
#include "core/controllers/window_modes.h"
#include "core/main_window/window_view.h"
#include "core/rows/discover_chips.h"
#include "diagnostics/frame_integrity.h"
#include "platform/folders.h"
#include "platform/termination_signals.h"
#include "playback/libmpv.h"
#include "tools/thumbnails/thumbnail_cache.h"
#include "tools/youtube/search.h"
#include "window/framebuffer_capture.h"

namespace brisquelle {
namespace {

// The millisecond part is added separately, at 10,000 units of 100 ns each: 1 s and 500 ms after
// the Unix epoch gives 116,444,736,000,000,000 + 10,000,000 + 5,000,000. Seconds that overflow the
// conversion count as 0.
std::int64_t system_file_time() {
    const UnixTime now = wall_clock_now();
    return unix_seconds_to_file_time(now.seconds).value_or(0) + std::int64_t{now.milliseconds} * 10'000;
}

// Only empty members are filled, so a test can replace one service and keep the real others.
// `clock` needs no default here because its initialiser already points at the steady clock.
AppConfig with_defaults(AppConfig config) {
    if (!config.wall_file_time) config.wall_file_time = system_file_time;
    if (!config.spawn) {
        config.spawn = [](std::string name, ThreadHandle::Body body) {
            return ThreadHandle::spawn(std::move(name), std::move(body));
        };
    }
    if (!config.search) {
        config.search = [](const std::string& query, std::uint64_t count, const CancelFlag* cancel) {
            return search_videos(query, count, cancel);
        };
    }
    if (!config.playback) config.playback = spawn_playback_service;
    if (!config.resolve.preload_player_library) {
        config.resolve.preload_player_library = []() -> Status {
            // Only success or the error is passed on; the loaded library value itself is dropped
            // here.
            auto lib = load_libmpv();
            if (!lib) return std::move(lib).error();
            return {};
        };
    }
    return config;
}

// Sees the window's close request before the window answers it. UI thread.
class CloseWatcher : public QObject {
public:
    // The parent owns the watcher, which is why it can be created with a bare `new`.
    CloseWatcher(std::function<void()> on_close, QObject* parent) : QObject(parent), on_close_(std::move(on_close)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Close) on_close_();
        // The base filter returns false, so the close event still reaches the window. Returning
        // true would swallow it and the window would stay open.
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> on_close_;
};

}  // namespace

// `config_` is declared first and so initialised first: `clock_` and `background_` read the
// completed copy, not the moved-from argument. The thread that constructs the App becomes the UI
// thread that `guard` compares with.
App::App(AppConfig config)
    : config_(with_defaults(std::move(config))),
      clock_(*config_.clock),
      ui_thread_(QThread::currentThread()),
      background_(config_.spawn) {}

App::~App() { shutdown(); }

// `window_` is a QPointer and turns null when the window is destroyed, so a callback that asks
// here first also does nothing before the scene is loaded and after it is gone.
bool App::guard() const { return QThread::currentThread() == ui_thread_ && !window_.isNull(); }

Status App::start() {
    // Set before the steps, because `shutdown` returns early on a run that was not started and
    // would then leave a half-built one unreleased.
    started_ = true;
    Status status = start_steps();
    if (!status) shutdown();
    return status;
}

// Each step returns at its first failure and releases nothing itself; `start` does that through
// `shutdown`, which therefore tests the members that may still be empty.
Status App::start_steps() {
    if (trace_cadence_enabled()) {
        trace_line(
            "perf.cadence.pipeline version=mpv-callback-gpu-composition-v2 ui-copy=none "
            "queue-drops=old-replacements ui-timer-ms=16 render-wake=mpv-callback render-max-hz=60");
    }
    engine_.emplace();
    auto window = load_main_window(*engine_, main_window_, scene_error_);
    if (!window) return std::move(window).error();
    window_ = *window;

    // Held until the first tick, which comes after the window's first frame.
    auto engine = EngineUpdater::start(shared_engine_store, true);
    if (!engine) return std::move(engine).error();
    engine_section_ = std::make_unique<EngineController>(main_window_, [this] { return guard(); }, std::move(*engine));
    engine_section_->wire_callbacks();

    auto roaming = roaming_data_dir();
    if (!roaming) return std::move(roaming).error();
    library_path_ = *roaming / kLibraryFileName;
    auto db = open_library(library_path_);
    if (!db) return std::move(db).error();
    db_.emplace(std::move(*db));

    // The saver must exist before the settings are loaded, since `settings_context` hands out both
    // it and the open library.
    auto saver = start_position_saver(library_path_);
    if (!saver) return std::move(saver).error();
    saver_ = std::move(*saver);

    if (Status loaded = load_settings(settings_context()); !loaded) return loaded;
    // Said now rather than at each write that fails.
    if (db_->read_only()) main_window_.set_notice_text(QString::fromStdString(read_only_library_text(library_path_)));

    std::vector<QString> chips;
    for (const DiscoverChip& chip : kDiscoverChips) {
        // The length is passed along, so the conversion does not look for a terminating null.
        chips.push_back(QString::fromUtf8(chip.label.data(), static_cast<qsizetype>(chip.label.size())));
    }
    main_window_.discover_chips()->replace_rows(std::move(chips));

    auto cache = std::make_shared<ThumbnailCache>(local_data_dir() / "thumbnails");
    auto workers = start_thumbnail_workers(cache);
    if (!workers) return std::move(workers).error();
    thumbnails_ = std::make_unique<ThumbnailBook>(std::move(workers->channels), std::move(workers->threads), clock_);

    if (Status started = start_controllers(); !started) return started;

    // One clock reading serves as the starting point of all the tick's intervals. Left at their
    // default, the first tick would measure from the clock's zero.
    const Instant now = clock_.now();
    tick_.search_trace_time = now;
    playback_->begin_tick_clocks(now);
    tick_.notice_seen_at = now;
    watchdog_.setTimerType(Qt::PreciseTimer);
    watchdog_.setInterval(1000);
    QObject::connect(&watchdog_, &QTimer::timeout, &main_window_, [this] { search_watchdog_tick(); });
    watchdog_.start();
    // Qt's default coarse timers may drift by 5 percent of the interval; the precise type keeps to
    // milliseconds.
    ticker_.setTimerType(Qt::PreciseTimer);
    ticker_.setInterval(TickPace::kActive);
    QObject::connect(&ticker_, &QTimer::timeout, &main_window_, [this] { tick(); });
    ticker_.start();
    // Built once the ticker runs, because both callbacks act on the tick.
    change_watch_ =
        std::make_unique<ChangeWatch>(main_window_, [this] { tick_change_seen(); }, [this] { tick_at_once(); });

    // These three are wired last, when every controller exists; the watch page and the search were
    // already wired in `start_controllers`.
    navigation_->wire_callbacks();
    library_->wire_callbacks();
    playback_->wire_callbacks();
    // The close request hides the window (Qt's answer when the event is accepted), which ends the event loop.
    window_->installEventFilter(new CloseWatcher([this] { playback_->on_window_close(); }, &main_window_));
    playback_->trace_render_stages();
    return {};
}

// The controllers over the shared services, each given what it works with and nothing of the others' state; the
// video output and the channel pages' workers start here.
Status App::start_controllers() {
    // The context takes the open library and the thumbnail book by dereference, so both must exist
    // by now. `run_` is declared before the controllers and is thus destroyed after them.
    run_.emplace(RunContext{main_window_, window_, *db_, *thumbnails_, clock_, background_, results_,
                            [this] { return guard(); }});
    grid_ = std::make_unique<VideoGrid>(*run_);
    up_next_ = std::make_unique<UpNext>(*run_, config_.search);
    // The history callback looks up `library_` only when it is called, which allows the playback
    // controller to be built before the library controller that needs its current video.
    playback_ = std::make_unique<PlaybackController>(
        *run_, *up_next_,
        PlaybackController::Setup{config_.wall_file_time, config_.resolve, config_.playback, saver_,
                                  [this] { library_->on_history_written(); }});
    if (Status started = playback_->start(); !started) return started;

    // The channel pages get raw pointers to the library, the saver, the thumbnails and the grid,
    // so `shutdown` stops the pages before it releases any of these.
    ChannelPagesContext channels{&main_window_, &*db_, &saver_, thumbnails_.get(), library_path_, &clock_, grid_.get(),
                                 &playback_->current_video(), [this] { return guard(); },
                                 [this](VideoEntry entry, std::vector<VideoEntry> up_next, double start) {
                                     // The list is queued first, so that the opening already finds
                                     // the new up-next entries. The video then opens unpaused,
                                     // with automatic quality, and reveals the player.
                                     up_next_->queue(std::move(up_next));
                                     playback_->open_video(std::move(entry), StreamQuality::automatic(), 0, start,
                                                           false, true);
                                 }};
    if (Status started = channel_pages_.start(std::move(channels)); !started) return started;

    library_ = std::make_unique<LibraryController>(*run_, *grid_, channel_pages_, playback_->current_video(),
                                                  saver_, library_path_);
    search_ = std::make_unique<SearchController>(*run_, *grid_, config_.search);
    // Navigation takes the search and library controllers by reference, and the watch page takes
    // four more parts, which fixes the order of construction here.
    navigation_ = std::make_unique<NavigationController>(*run_, *grid_, *search_, *library_);
    watch_page_ = std::make_unique<WatchPageController>(
        *run_, WatchPageController::Parts{*grid_, *up_next_, *playback_, *library_, channel_pages_});
    watch_page_->wire_callbacks();
    search_->wire_callbacks();
    return {};
}

SettingsContext App::settings_context() {
    return SettingsContext{main_window_, *db_, saver_, [this] { return guard(); }};
}

Status App::run() {
    trace_line("ui.event-loop.begin");
    if (window_ && !window_->isVisible()) {
        // The tick's work (and the engine worker's first step, which the first tick lets begin) waits for the
        // window's first frame, so that nothing but the frame uses the processor before it.
        first_frame_shown_ = false;
        // Connected before `show`, so the first frame cannot be missed. Qt may emit `frameSwapped`
        // on its render thread; the context object brings the handler back to the UI thread.
        QObject::connect(
            window_, &QQuickWindow::frameSwapped, &main_window_,
            [this] {
                first_frame_shown_ = true;
                tick_change_seen();
            },
            Qt::SingleShotConnection);
        window_->show();
    }
    QCoreApplication::exec();
    // The video output is released while the window is still there, before it is hidden.
    // `shutdown` asks for the same again, for runs that never reach this point.
    if (playback_) playback_->release_window_video();
    if (window_) window_->hide();
    trace_line("ui.event-loop.end");
    // A scene error does not end the loop by itself; it turns the result into a failure once the
    // loop is over.
    if (scene_error_) return Error{*scene_error_};
    return {};
}

void App::shutdown() {
    if (!started_ || shut_down_) return;
    // Set before any work, so a call that arrives during the shutdown, or the destructor's call
    // after it, returns at once.
    shut_down_ = true;
    // The session ends while the position saver is still open; closing the saver first would leave
    // the session's end nothing to write through.
    if (playback_) playback_->end_session();
    close_position_saver(saver_);
    // Dropped before the ticker stops, so that a late change cannot wake the tick again.
    change_watch_.reset();
    ticker_.stop();
    if (playback_) playback_->release_window_video();
    // Extraction, search and suggestion threads: cancelled (their children are killed) and joined.
    background_.cancel_and_join();
    shut_down_frame_capture();
    stop_framebuffer_capture();
    watchdog_.stop();

    channel_pages_.shutdown();
    if (up_next_) up_next_->forget();
    if (playback_) playback_->release_service();
    // The background threads are joined by now, so none of them can add a result; what was not yet
    // polled is thrown away.
    results_->close_and_discard();
    if (grid_) grid_->forget();
    // The grid and the channel pages have let go by this point, and the library connection follows
    // last of the shared services.
    thumbnails_.reset();
    saver_ = PositionSaverHandle{};
    db_.reset();
    // The window last: its callbacks go with it, then the engine worker that they could still reach.
    QObject::disconnect(&main_window_, nullptr, nullptr, nullptr);
    engine_.reset();
    engine_section_.reset();
}

// A visible window gets a real close event, which passes through the close watcher. A window that
// was never shown has no such path, so the loop is ended directly.
void App::close_as_the_window_does() {
    if (window_ && window_->isVisible()) {
        window_->close();
    } else {
        QCoreApplication::quit();
    }
}

void App::open_video(VideoEntry entry, StreamQuality quality, std::uint32_t auto_limit, double start, bool paused,
                     bool reveal) {
    if (playback_) playback_->open_video(std::move(entry), quality, auto_limit, start, paused, reveal);
}

void App::stop_session() {
    if (playback_) playback_->stop_session();
}

// The qualified name is needed: inside the class, a plain `set_cinema_mode` would find this method
// instead of the free function.
void App::set_cinema_mode(bool on) { brisquelle::set_cinema_mode(main_window_, window_, on); }

// This accessor and the five after it dereference their controller unchecked, so they need a
// successful `start`. They stay usable after `shutdown`, which keeps the controller objects.
const PlaybackState& App::state() const { return playback_->state(); }
const std::vector<VideoEntry>& App::shown_entries() const { return grid_->entries(); }
const SuggestionsState& App::suggestions() const { return up_next_->state(); }
const std::vector<VideoEntry>& App::up_next_queue() const { return up_next_->queued(); }
const LastSearch& App::last_search() const { return search_->last_search(); }
const SearchState& App::search_state() const { return search_->state(); }
bool App::opengl_output() const { return playback_ && playback_->opengl_output(); }

Status run_app(TerminationSignals* termination) {
    App app;
    if (auto started = app.start(); !started) return started;
    // Declared after `app` and so destroyed before it: no signal can call into an App that is
    // gone.
    std::optional<QSocketNotifier> signal_notifier;
    if (termination != nullptr) {
        signal_notifier.emplace(termination->fd(), QSocketNotifier::Read);
        // All signals taken in one activation are traced, but they lead to a single close.
        QObject::connect(&*signal_notifier, &QSocketNotifier::activated, &app.main_window(), [termination, &app] {
            for (const int signal_number : termination->take()) {
                trace_line_fmt("ui.signal-close signal={}", signal_number);
            }
            app.close_as_the_window_does();
        });
    }
    std::unique_ptr<FullscreenDiagnosticRun> diagnostic = start_fullscreen_diagnostic(app);
    Status loop = app.run();
    // Stopped before the shutdown, because the diagnostic works on the App.
    if (diagnostic) diagnostic->stop();
    app.shutdown();
    return loop;
}

}  // namespace brisquelle
