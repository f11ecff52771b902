// One handler on each callback of the main window, installed in start-up order; the channel pages wire their
// own callbacks when they start. Every handler is connected with the window object as its context, so it goes
// with the window.

#include <QEvent>
#include <QQuickWindow>

#include <functional>

#include "base/trace.h"
#include "core/app.h"
#include "library/settings.h"

namespace brisquelle {
namespace {

// Sees the window's close request before the window answers it. UI thread.
class CloseWatcher : public QObject {
public:
    // The watcher belongs to `parent` and is deleted with it, so nobody keeps a pointer to it.
    CloseWatcher(std::function<void()> on_close, QObject* parent) : QObject(parent), on_close_(std::move(on_close)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The handler runs while the window is still open, because Qt calls event filters before
        // the object's own event handling. The event is then passed on unchanged, so the handler
        // cannot veto the close.
        if (event->type() == QEvent::Close) on_close_();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> on_close_;
};

}  // namespace

// The three engine requests differ only in the command and share one entry point, so a rule that
// concerns all of them belongs in `start_engine_operation`.
void App::wire_callbacks_engine() {
    MainWindow* w = &main_window_;
    QObject::connect(w, &MainWindow::engine_check_requested, w,
                     [this] { start_engine_operation(EngineCommand::Check); });
    QObject::connect(w, &MainWindow::engine_install_requested, w,
                     [this] { start_engine_operation(EngineCommand::Install); });
    QObject::connect(w, &MainWindow::engine_rollback_requested, w,
                     [this] { start_engine_operation(EngineCommand::Rollback); });
}

void App::wire_callbacks_watch_page() {
    MainWindow* w = &main_window_;
    // Both switches go through the same handler; the setting passed along tells it which one
    // changed.
    QObject::connect(w, &MainWindow::autoplay_toggled, w, [this](bool on) { on_flag_setting(kAutoplaySetting, on); });
    QObject::connect(w, &MainWindow::home_discover_toggled, w,
                     [this](bool on) { on_flag_setting(kHomeDiscoverSetting, on); });
    // The link in the signal is ignored: this handler only shows the notice.
    QObject::connect(w, &MainWindow::copy_link, w, [this](const QString&) {
        if (guard()) main_window_.set_notice_text(QStringLiteral("Lien copié"));
    });
    QObject::connect(w, &MainWindow::menu_link_copied, w, [this] { on_menu_link_copied(); });
    QObject::connect(w, &MainWindow::menu_channel_requested, w, [this] {
        // A copy, not a reference: opening the channel may change `menu_entry_` while the entry is
        // still in use. Without an open menu's entry the request does nothing.
        std::optional<VideoEntry> entry = menu_entry_;
        if (guard() && entry) open_video_channel(*entry);
    });
    QObject::connect(w, &MainWindow::watch_channel_requested, w, [this] {
        // Copied for the same reason, since the current video can be replaced during the call.
        // With no video open, nothing happens.
        std::optional<VideoEntry> entry = state_.current_video;
        if (guard() && entry) open_video_channel(*entry);
    });
    QObject::connect(w, &MainWindow::menu_favorite_toggled, w, [this] {
        std::optional<VideoEntry> entry = menu_entry_;
        if (guard() && entry) toggle_favourite(*entry);
    });
    QObject::connect(w, &MainWindow::favorite_current_toggled_b, w, [this] {
        std::optional<VideoEntry> entry = state_.current_video;
        if (guard() && entry) toggle_favourite(*entry);
    });
    QObject::connect(w, &MainWindow::video_menu_requested, w,
                     [this](int kind, int index) { on_video_menu_opened(kind, index); });
    QObject::connect(w, &MainWindow::menu_subscription_toggled, w, [this] {
        std::optional<VideoEntry> entry = menu_entry_;
        if (guard() && entry) channel_pages_.toggle_video_channel_subscription(*entry);
    });
    QObject::connect(w, &MainWindow::play_up_next, w, [this] {
        // Index 0 is the head of the up-next list, so this plays the next entry, while a click in
        // the list passes its own index.
        if (guard()) play_up_next_entry(0);
    });
    QObject::connect(w, &MainWindow::item_channel_requested, w, [this](int kind, int index) {
        // The pair of list kind and row is turned into an entry at the moment of the click. A pair
        // that names no entry yields an empty optional and is dropped.
        std::optional<VideoEntry> entry = resolve_list_entry(kind, index);
        if (guard() && entry) open_video_channel(*entry);
    });
    QObject::connect(w, &MainWindow::item_favorite_toggled, w, [this](int kind, int index) {
        std::optional<VideoEntry> entry = resolve_list_entry(kind, index);
        if (guard() && entry) toggle_favourite(*entry);
    });
    QObject::connect(w, &MainWindow::watch_list_item_clicked, w, [this](int index) {
        // A negative index means no row and is dropped here; other values go on to
        // `play_up_next_entry`.
        if (guard() && index >= 0) play_up_next_entry(index);
    });
}

void App::wire_callbacks_search() {
    MainWindow* w = &main_window_;
    QObject::connect(w, &MainWindow::search_requested, w, [this](const QString& text) { on_search_requested(text); });
    QObject::connect(w, &MainWindow::discover_chip_chosen, w, [this](int index) { on_discover_chip(index); });
    // This signal brings neither text nor count, so the handler has to take both from the run's
    // own state.
    QObject::connect(w, &MainWindow::search_with_count, w, [this] { on_search_with_count(); });
}

void App::wire_callbacks_remaining() {
    MainWindow* w = &main_window_;
    QObject::connect(w, &MainWindow::navigate, w, [this](const QString& page) { on_navigate(page); });
    QObject::connect(w, &MainWindow::hide_player, w, [this] { on_hide_player(); });
    QObject::connect(w, &MainWindow::show_player, w, [this] {
        // Guarded here because `reveal_player` is called directly, without a handler of its own in
        // between.
        if (guard()) reveal_player();
    });
    QObject::connect(w, &MainWindow::tile_favorite_toggled, w, [this](int index) { on_tile_favorite(index); });
    QObject::connect(w, &MainWindow::history_toggled, w, [this](bool on) { on_history_setting(on); });
    QObject::connect(w, &MainWindow::history_clear_requested, w, [this] { on_clear_history(); });
    QObject::connect(w, &MainWindow::play_result, w, [this](int index) { on_play_result(index); });
    QObject::connect(w, &MainWindow::pause_toggle, w, [this] { on_pause(); });
    QObject::connect(w, &MainWindow::stop_playback, w, [this] { on_stop(); });
    // Speed, volume and mute go straight to the player as commands. The factor arrives as a float
    // and is widened to double, which loses nothing.
    QObject::connect(w, &MainWindow::speed_changed, w,
                     [this](float factor) { send_command(Speed{static_cast<double>(factor)}); });
    QObject::connect(w, &MainWindow::seek, w, [this](float seconds) { on_seek(seconds); });
    QObject::connect(w, &MainWindow::back_to_live, w, [this] { on_back_to_live(); });
    // The signal is overloaded, so its address alone would be ambiguous; `qOverload` picks the
    // variant that carries the volume.
    QObject::connect(w, qOverload<float>(&MainWindow::volume_changed), w,
                     [this](float volume) { send_command(Volume{static_cast<double>(volume)}); });
    QObject::connect(w, &MainWindow::mute_changed, w, [this](bool muted) { send_command(Mute{muted}); });
    QObject::connect(w, &MainWindow::quality_changed, w, [this](const QString& label) { on_quality_changed(label); });
    // The flag is used as the visibility of the cursor, not as the fullscreen state, despite the
    // signal's name.
    QObject::connect(w, &MainWindow::fullscreen_toggled, w, [this](bool visible) { on_cursor_visibility(visible); });
    QObject::connect(w, &MainWindow::cinema_toggle, w, [this] {
        if (!guard()) return;
        trace_line("ui.cinema.toggle playback=unchanged");
        // The new mode is the opposite of what the window object holds now, so there is no second
        // copy of the state to keep in step.
        set_cinema_mode(!main_window_.cinema_mode());
    });
    QObject::connect(w, &MainWindow::cinema_leave, w, [this] {
        if (!guard()) return;
        trace_line("ui.cinema.leave playback=unchanged");
        // Sets the mode off instead of flipping it, so a repeated leave request cannot switch
        // cinema mode back on.
        set_cinema_mode(false);
    });
    // This handler captures nothing and only writes a trace line, so it needs no guard.
    QObject::connect(w, &MainWindow::input_trace, w,
                     [](const QString& text) { trace_line("ui.input " + text.toStdString()); });
    // The close request hides the window (Qt's answer when the event is accepted), which ends the event loop.
    window_->installEventFilter(new CloseWatcher([this] { on_window_close(); }, w));
}

}  // namespace brisquelle
