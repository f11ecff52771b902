/*
 * Turns the window's signals about video rows into calls on the playback, library and channel
 * controllers. A row arrives as a list kind and an index, which are resolved to a copy of the
 * entry before anything acts on it. The context menu works in two steps: opening it stores the
 * entry and sets the labels and link, and its later actions use that stored entry. Playing a
 * result also hands the rows after it to the up-next list.
 */
#include "core/controllers/watch_page.h"

#include <fmt/format.h>

#include "base/hosts.h"
#include "base/ids.h"
#include "base/trace.h"
#include "core/controllers/channel_pages.h"
#include "core/controllers/library_controller.h"
#include "core/controllers/playback_controller.h"
#include "core/controllers/run_context.h"
#include "core/controllers/up_next.h"
#include "core/controllers/video_grid.h"
#include "core/rows/entries.h"
#include "core/rows/labels.h"
#include "library/queries.h"

namespace brisquelle {
namespace {

const QString kAddFavourite = QStringLiteral("Ajouter aux favoris");
const QString kSubscribe = QStringLiteral("S’abonner à la chaîne");

}  // namespace

std::string watch_address(std::string_view video_id) {
    return fmt::format("https://{}/watch?v={}", hosts::kVideoSite, video_id);
}

// To be called once, since a second call would connect every handler again. The window is the
// context object, so the connections end with it, but the handlers capture this controller, which
// must live as long as the window can emit.
void WatchPageController::wire_callbacks() {
    MainWindow* w = &run_.window;
    QObject::connect(w, &MainWindow::copy_link, w, [this](const QString&) {
        if (run_.guard()) run_.window.set_notice_text(QStringLiteral("Lien copié"));
    });
    QObject::connect(w, &MainWindow::menu_link_copied, w, [this] { on_menu_link_copied(); });
    QObject::connect(w, &MainWindow::menu_channel_requested, w, [this] {
        // A copy, so the action keeps its entry even if the stored one is replaced while it runs.
        std::optional<VideoEntry> entry = menu_entry_;
        if (run_.guard() && entry) open_video_channel(*entry);
    });
    QObject::connect(w, &MainWindow::watch_channel_requested, w, [this] {
        std::optional<VideoEntry> entry = parts_.playback.current_video();
        if (run_.guard() && entry) open_video_channel(*entry);
    });
    QObject::connect(w, &MainWindow::menu_favorite_toggled, w, [this] {
        std::optional<VideoEntry> entry = menu_entry_;
        if (run_.guard() && entry) parts_.library.toggle_favourite(*entry);
    });
    QObject::connect(w, &MainWindow::favorite_current_toggled_b, w, [this] {
        std::optional<VideoEntry> entry = parts_.playback.current_video();
        if (run_.guard() && entry) parts_.library.toggle_favourite(*entry);
    });
    QObject::connect(w, &MainWindow::video_menu_requested, w,
                     [this](MainWindow::ListKind kind, int index) { on_video_menu_opened(kind, index); });
    QObject::connect(w, &MainWindow::menu_subscription_toggled, w, [this] {
        std::optional<VideoEntry> entry = menu_entry_;
        if (run_.guard() && entry) parts_.channel_pages.toggle_video_channel_subscription(*entry);
    });
    QObject::connect(w, &MainWindow::play_up_next, w, [this] {
        if (run_.guard()) parts_.playback.play_up_next(0, true);
    });
    QObject::connect(w, &MainWindow::item_channel_requested, w, [this](MainWindow::ListKind kind, int index) {
        // The index is resolved when the signal arrives, against the list as it is then.
        std::optional<VideoEntry> entry = resolve_list_entry(kind, index);
        if (run_.guard() && entry) open_video_channel(*entry);
    });
    QObject::connect(w, &MainWindow::item_favorite_toggled, w, [this](MainWindow::ListKind kind, int index) {
        std::optional<VideoEntry> entry = resolve_list_entry(kind, index);
        if (run_.guard() && entry) parts_.library.toggle_favourite(*entry);
    });
    QObject::connect(w, &MainWindow::watch_list_item_clicked, w, [this](int index) {
        if (run_.guard() && index >= 0) parts_.playback.play_up_next(index, true);
    });
    QObject::connect(w, &MainWindow::play_result, w, [this](int index) { on_play_result(index); });
}

std::optional<VideoEntry> WatchPageController::resolve_list_entry(MainWindow::ListKind list_kind, int index) const {
    // Rejected here for every kind of list, before the index is cast to an unsigned type or passed
    // on to the home rows.
    if (index < 0) return std::nullopt;
    const auto at = [index](const std::vector<VideoEntry>& list) -> std::optional<VideoEntry> {
        // The last valid index is the size less one: in a list of five, index 4 gives an entry and
        // index 5 gives nothing.
        if (static_cast<std::size_t>(index) >= list.size()) return std::nullopt;
        return list[static_cast<std::size_t>(index)];
    };
    std::optional<VideoEntry> entry;
    if (list_kind == MainWindow::ListKind::Results) {
        entry = at(parts_.grid.entries());
    } else if (list_kind == MainWindow::ListKind::UpNext) {
        entry = at(parts_.up_next.state().up_next);
    } else {
        // Every other kind goes on as its number, so the order of the enumeration's values must
        // agree with what the home rows expect.
        entry = parts_.channel_pages.home_row_at(static_cast<int>(list_kind), index);
    }
    // A row whose id is not a video id names no video: no link, no library row.
    if (entry && !is_video_id(entry->id)) return std::nullopt;
    return entry;
}

void WatchPageController::on_video_menu_opened(MainWindow::ListKind list_kind, int index) {
    if (!run_.guard()) return;
    MainWindow& window = run_.window;
    const LibraryConnection& db = run_.library;
    // Stored before the test below, so opening the menu on an invalid row also clears the entry of
    // the previous menu, and the menu's actions then do nothing.
    menu_entry_ = resolve_list_entry(list_kind, index);
    if (!menu_entry_) {
        // Nothing to act on: no link of an earlier video stays ready to copy.
        window.set_menu_video_url({});
        // With no entry, both labels go back to their adding form instead of keeping the state of
        // the last video.
        window.set_menu_favorite_label(kAddFavourite);
        window.set_menu_subscribe_label(kSubscribe);
        return;
    }
    window.set_menu_favorite_label(parts_.library.favourite_shown(menu_entry_->id)
                                       ? QStringLiteral("Retirer des favoris")
                                       : kAddFavourite);
    window.set_menu_subscribe_label(follows_channel_of(db, *menu_entry_) ? QStringLiteral("Se désabonner")
                                                                          : kSubscribe);
    window.set_menu_video_url(q(watch_address(menu_entry_->id)));
}

void WatchPageController::on_menu_link_copied() {
    // The address is empty when the menu was opened on no usable video, and then no copy is
    // announced.
    if (!run_.guard() || run_.window.menu_video_url().isEmpty()) return;
    run_.window.set_notice_text(QStringLiteral("Lien copié"));
}

void WatchPageController::open_video_channel(const VideoEntry& entry) {
    const std::string channel = video_channel_id(run_.library, entry);
    // The id is checked before the page opens; an entry without a valid one gives a notice and
    // leaves the page as it is.
    if (!is_channel_id(channel)) {
        run_.window.set_notice_text(QStringLiteral("La chaîne de cette vidéo n’est pas identifiée."));
        return;
    }
    // The name comes from the video's entry, and the last field stays empty.
    parts_.channel_pages.open_channel_videos(SubscriptionRow{channel, entry.channel, {}});
}

void WatchPageController::on_play_result(int index) {
    trace_line_fmt("ui.play index={}", index);
    if (!run_.guard()) return;
    const std::vector<VideoEntry>& shown = parts_.grid.entries();
    auto entry = result_entry_at(shown, index);
    // Past this test the index is taken to lie within the grid, which the iterator arithmetic
    // below relies on.
    if (!entry) {
        run_.window.set_notice_text(q(entry.error().message));
        run_.window.set_status_text(q(entry.error().message));
        return;
    }
    // The rows after the chosen one are queued before the video opens, because the up-next list
    // takes its queue when a video opens. With five results and index 1, rows 2 to 4 are queued;
    // the last result queues none.
    parts_.up_next.queue({shown.begin() + index + 1, shown.end()});
    parts_.playback.open_video(std::move(*entry), StreamQuality::automatic(), 0, 0.0, false, true);
}

}  // namespace brisquelle
