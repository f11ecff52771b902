// Start-up in its order, the two timers, the event loop and the shutdown in its order; the small window
// operations that several handlers share.

#include <QCoreApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QThread>

#include <cstdlib>
#include <cstring>

#include <fmt/format.h>

#include "base/cadence.h"
#include "base/trace.h"
#include "core/app.h"
#include "core/console/fullscreen_diagnostic.h"
#include "library/settings.h"
#include "core/main_window/window_view.h"
#include "core/rows/discover_chips.h"
#include "core/startup.h"
#include "diagnostics/frame_integrity.h"
#include "platform/folders.h"
#include "playback/libmpv.h"
#include "tools/thumbnails/thumbnail_cache.h"
#include "tools/youtube/search.h"
#include "window/framebuffer_capture.h"
#include "window/window_properties.h"

namespace brisquelle {
namespace {

std::int64_t system_file_time() {
    const UnixTime now = wall_clock_now();
    return unix_seconds_to_file_time(now.seconds).value_or(0) + std::int64_t{now.milliseconds} * 10'000;
}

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
            auto lib = load_libmpv();
            if (!lib) return std::move(lib).error();
            return {};
        };
    }
    return config;
}

}  // namespace

App::App(AppConfig config)
    : config_(with_defaults(std::move(config))),
      clock_(*config_.clock),
      ui_thread_(QThread::currentThread()),
      background_(config_.spawn) {}

App::~App() { shutdown(); }

bool App::guard() const { return QThread::currentThread() == ui_thread_ && !window_.isNull(); }

Status App::start() {
    started_ = true;
    Status status = start_steps();
    if (!status) shutdown();
    return status;
}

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
    engine_updater_ = std::move(*engine);
    wire_callbacks_engine();

    auto roaming = roaming_data_dir();
    if (!roaming) return std::move(roaming).error();
    library_path_ = *roaming / kLibraryFileName;
    auto db = open_library(library_path_);
    if (!db) return std::move(db).error();
    db_.emplace(std::move(*db));

    auto saver = start_position_saver(library_path_);
    if (!saver) return std::move(saver).error();
    saver_ = std::move(*saver);

    auto buffer = read_buffer_seconds(*db_);
    if (!buffer) return std::move(buffer).error();
    set_buffer_window(*buffer);
    QObject::connect(&main_window_, &MainWindow::buffer_selected, &main_window_,
                     [this](int index) { on_buffer_setting(index); });
    auto history = read_history_enabled(*db_);
    if (!history) return std::move(history).error();
    main_window_.set_history_enabled(*history);
    main_window_.set_autoplay_enabled(read_flag_setting(*db_, kAutoplaySetting));
    main_window_.set_home_discover_enabled(read_flag_setting(*db_, kHomeDiscoverSetting));

    std::vector<QString> chips;
    for (const DiscoverChip& chip : kDiscoverChips) {
        chips.push_back(QString::fromUtf8(chip.label.data(), static_cast<qsizetype>(chip.label.size())));
    }
    main_window_.discover_chips()->replace_rows(std::move(chips));

    auto cache = std::make_shared<ThumbnailCache>(local_data_dir() / "thumbnails");
    auto workers = start_thumbnail_workers(cache);
    if (!workers) return std::move(workers).error();
    thumbnails_ = std::make_unique<ThumbnailBook>(std::move(workers->channels), std::move(workers->threads), clock_);

    choose_video_output();
    auto playback = config_.playback(read_software_render_mode(), gl_ ? gl_->slot : nullptr);
    if (!playback) return std::move(playback).error();
    playback_.emplace(std::move(*playback));
    default_auto_limit_ = gl_ ? 1080 : 720;

    suggestions_.job = config_.search;
    state_ = AppState{};
    state_.opened_at = clock_.now();

    ChannelPagesContext channels{&main_window_, &*db_, thumbnails_.get(), library_path_, &clock_, &shown_,
                                 &state_.current_video, [this] { return guard(); },
                                 [this](VideoEntry entry, std::vector<VideoEntry> up_next, double start) {
                                     up_next_queue_ = std::move(up_next);
                                     open_video(std::move(entry), StreamQuality::automatic(), 0, start, false, true);
                                 }};
    if (Status started = channel_pages_.start(std::move(channels)); !started) return started;
    wire_callbacks_watch_page();
    wire_callbacks_search();

    const Instant now = clock_.now();
    tick_.search_trace_time = now;
    tick_.cadence_line_time = now;
    tick_.position_save_time = now;
    tick_.notice_seen_at = now;
    watchdog_.setTimerType(Qt::PreciseTimer);
    watchdog_.setInterval(1000);
    QObject::connect(&watchdog_, &QTimer::timeout, &main_window_, [this] { search_watchdog_tick(); });
    watchdog_.start();
    ticker_.setTimerType(Qt::PreciseTimer);
    ticker_.setInterval(TickPace::kActive);
    QObject::connect(&ticker_, &QTimer::timeout, &main_window_, [this] { tick(); });
    ticker_.start();
    change_watch_ = std::make_unique<ChangeWatch>(main_window_, [this] { tick_change_seen(); });

    wire_callbacks_remaining();

    if (!gl_ && (trace_player_enabled() || trace_cadence_enabled())) {
        QQuickWindow* w = window_;
        QObject::connect(w, &QQuickWindow::sceneGraphInitialized, &main_window_, [this] { render_hook(0); },
                         Qt::DirectConnection);
        QObject::connect(w, &QQuickWindow::beforeRendering, &main_window_, [this] { render_hook(1); },
                         Qt::DirectConnection);
        QObject::connect(w, &QQuickWindow::afterRendering, &main_window_, [this] { render_hook(2); },
                         Qt::DirectConnection);
        QObject::connect(w, &QQuickWindow::sceneGraphInvalidated, &main_window_, [this] { render_hook(3); },
                         Qt::DirectConnection);
    }
    return {};
}

void App::choose_video_output() {
    const char* output = std::getenv("BRISQUELLE_VIDEO_OUTPUT");
    if (output != nullptr && std::strcmp(output, "software") == 0) return;
    gl_ = install_gl_video_notifier(*window_, main_window_,
                                    [](std::chrono::nanoseconds work) { sample_frame_interval(work); });
}

void App::render_hook(int stage) {
    static constexpr const char* kNames[] = {"RenderingSetup", "BeforeRendering", "AfterRendering",
                                             "RenderingTeardown"};
    trace_line_fmt("ui.render {}", kNames[stage]);
    if (stage == 1) tick_.before_render = clock_.now();
    if (stage == 2) {
        const Instant now = clock_.now();
        const Duration work = tick_.before_render ? now - *tick_.before_render : Duration::zero();
        tick_.before_render.reset();
        record_cadence("window-after-render", 0, work, false);
    }
}

Status App::run() {
    trace_line("ui.event-loop.begin");
    if (window_ && !window_->isVisible()) {
        // The tick's work (and the engine worker's first step, which the first tick lets begin) waits for the
        // window's first frame, so that nothing but the frame uses the processor before it.
        first_frame_shown_ = false;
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
    release_window_video();
    if (window_) window_->hide();
    trace_line("ui.event-loop.end");
    if (scene_error_) return Error{*scene_error_};
    return {};
}

void App::shutdown() {
    if (!started_ || shut_down_) return;
    shut_down_ = true;
    request_position_save(false);
    close_playback_session();
    close_position_saver(saver_);
    change_watch_.reset();
    ticker_.stop();
    release_window_video();
    // Extraction, search and suggestion threads: cancelled (their children are killed) and joined.
    background_.cancel_and_join();
    shut_down_frame_capture();
    stop_framebuffer_capture();
    watchdog_.stop();

    channel_pages_.shutdown();
    up_next_queue_.clear();
    suggestions_ = SuggestionsState{};
    playback_.reset();
    gl_.reset();
    results_->close_and_discard();
    shown_.clear();
    thumbnails_.reset();
    saver_ = PositionSaverHandle{};
    db_.reset();
    // The window last: its callbacks go with it, then the engine worker that they could still reach.
    QObject::disconnect(&main_window_, nullptr, nullptr, nullptr);
    engine_.reset();
    engine_updater_.reset();
}

void App::set_cinema_mode(bool on) {
    if (on && (!main_window_.player_visible() || main_window_.settings_open())) return;
    if (window_) set_window_fullscreen(*window_, on);
    main_window_.set_cinema_mode(on);
    focus_player();
}

void App::reveal_player() {
    if (main_window_.current_video_title().isEmpty()) return;
    trace_line("ui.reveal-player playback=unchanged");
    if (main_window_.settings_open()) main_window_.set_current_page(QStringLiteral("Lecture"));
    main_window_.set_settings_open(false);
    main_window_.set_player_visible(true);
    focus_player();
}

void App::focus_player() {
    if (auto* item = qobject_cast<QQuickItem*>(main_window_.player_item())) item->forceActiveFocus();
}

void App::release_window_video() {
    if (!gl_ || window_video_released_) return;
    window_video_released_ = true;
    release_gl_video_before_service_join(window_, *gl_->state);
}

void App::close_playback_session() {
    state_.cancel->store(true);
    if (playback_) playback_->send(request::Close{state_.session});
}

void App::show_playback_failure(const std::string& stage, const std::string& detail) {
    trace_line_fmt("ui.playback-failure stage={}", stage);
    main_window_.set_stream_loading(false);
    main_window_.set_playback_started(false);
    main_window_.set_playing(false);
    const QString text = QString::fromStdString(fmt::format("Lecture impossible ({}) : {}", stage, detail));
    main_window_.set_error_message(text);
    main_window_.set_status_text(text);
}

Status run_app() {
    App app;
    if (auto started = app.start(); !started) return started;
    std::unique_ptr<FullscreenDiagnosticRun> diagnostic = start_fullscreen_diagnostic(app);
    Status loop = app.run();
    if (diagnostic) {
        diagnostic->stop();
        if (loop) loop = diagnostic->outcome();
    }
    app.shutdown();
    return loop;
}

}  // namespace brisquelle
