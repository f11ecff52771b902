// The watch page's controller: rows named by (list kind, index), the video context menu, favourites, the
// up-next list, a video's channel and the two watch-page settings.

#include <fmt/format.h>

#include "base/ids.h"
#include "base/trace.h"
#include "core/app.h"
#include "library/queries.h"
#include "library/settings.h"
#include "core/rows/entries.h"
#include "core/rows/video_rows.h"

namespace brisquelle {
namespace {

QString q(const std::string& text) { return QString::fromStdString(text); }

// List kinds of the (list kind, index) callbacks.
constexpr int kResultList = 0;
// Every kind other than these two is looked up in channel_pages_, so a new list held by App needs
// a constant here and a branch in resolve_list_entry.
constexpr int kUpNextList = 6;

const QString kAddFavourite = QStringLiteral("Ajouter aux favoris");
const QString kSubscribe = QStringLiteral("S’abonner à la chaîne");

// Sets the favourite flag of the rows of a video in place.
void set_favourite_rows(VideoItemModel& model, const QString& id, bool favourite) {
    // A reference to the model's own rows, read again after each set_row, so set_row must go on
    // replacing a row in place.
    const std::vector<VideoItem>& rows = model.rows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Goes through the whole list because a video may appear more than once. Rows that already
        // have the flag are skipped, which avoids needless model changes.
        if (rows[i].id != id || rows[i].favorite == favourite) continue;
        VideoItem row = rows[i];
        row.favorite = favourite;
        model.set_row(static_cast<int>(i), std::move(row));
    }
}

}  // namespace

// Turns a row the user pointed at into a copy of its entry, which stays valid when the list is
// later replaced. An index outside the list gives no entry, as can happen when the rows changed in
// the meantime.
std::optional<VideoEntry> App::resolve_list_entry(int list_kind, int index) const {
    if (index < 0) return std::nullopt;
    const auto at = [index](const std::vector<VideoEntry>& list) -> std::optional<VideoEntry> {
        // In a list of five, index 4 is the last accepted. The negative values were refused above,
        // so the cast is exact.
        if (static_cast<std::size_t>(index) >= list.size()) return std::nullopt;
        return list[static_cast<std::size_t>(index)];
    };
    std::optional<VideoEntry> entry;
    if (list_kind == kResultList) {
        entry = at(shown_);
    } else if (list_kind == kUpNextList) {
        entry = at(suggestions_.up_next);
    } else {
        entry = channel_pages_.home_row_at(list_kind, index);
    }
    // A row whose id is not a video id names no video: no link, no library row.
    if (entry && !is_video_id(entry->id)) return std::nullopt;
    return entry;
}

void App::on_video_menu_opened(int list_kind, int index) {
    if (!guard()) return;
    // Kept as a member so that the menu's later actions work on the video it was opened for, even
    // if the list changes while it is open. An invalid row clears it.
    menu_entry_ = resolve_list_entry(list_kind, index);
    if (!menu_entry_) {
        // Nothing to act on: no link of an earlier video stays ready to copy.
        main_window_.set_menu_video_url({});
        main_window_.set_menu_favorite_label(kAddFavourite);
        main_window_.set_menu_subscribe_label(kSubscribe);
        return;
    }
    // A failed lookup gives the label for adding, the same as a video that is no favourite.
    auto favourite = favorite_exists(*db_, menu_entry_->id);
    main_window_.set_menu_favorite_label(favourite && *favourite ? QStringLiteral("Retirer des favoris")
                                                                 : kAddFavourite);
    const std::string channel = video_channel_id(*db_, *menu_entry_);
    bool subscribed = false;
    if (is_channel_id(channel)) {
        auto exists = subscription_exists(*db_, channel);
        subscribed = exists && *exists;
    }
    main_window_.set_menu_subscribe_label(subscribed ? QStringLiteral("Se désabonner") : kSubscribe);
    main_window_.set_menu_video_url(q(watch_address(menu_entry_->id)));
}

void App::on_menu_link_copied() {
    // An empty address means that the menu was opened on no valid video, so there is no copy to
    // confirm.
    if (!guard() || main_window_.menu_video_url().isEmpty()) return;
    main_window_.set_notice_text(QStringLiteral("Lien copié"));
}

// Reverses the favourite state in the database, then brings the notice, the watch page and the
// lists in line with it. A failure before the commit shows its message and leaves the interface's
// flags alone.
void App::toggle_favourite(const VideoEntry& entry) {
    if (!is_video_id(entry.id)) return;
    auto fail = [this](const Error& error) { main_window_.set_notice_text(q(error.message)); };
    {
        // The video row, the favourite and the channel link belong to one transaction. Each early
        // return leaves before the commit, so no part of the change is committed alone.
        auto transaction = Transaction::begin(*db_);
        if (!transaction) return fail(transaction.error());
        if (Status s = upsert_video(*db_, entry); !s) return fail(s.error());
        // The stored state decides the direction, not the flag of the row clicked, which may be
        // out of date.
        auto exists = favorite_exists(*db_, entry.id);
        if (!exists) return fail(exists.error());
        auto change = Statement::prepare(*db_, *exists ? "DELETE FROM favorites WHERE id=?1"
                                                       : "INSERT INTO favorites(id) VALUES(?1)");
        if (!change) return fail(change.error());
        if (Status s = change->bind_text(1, entry.id); !s) return fail(s.error());
        if (Status s = change->run(); !s) return fail(s.error());
        // The channel link is written only when the entry has a valid channel id, so an entry
        // without one does not overwrite a link already known. This happens on removal as well as
        // on adding.
        if (is_channel_id(entry.channel_id)) {
            auto link = Statement::prepare(*db_,
                                           "INSERT INTO video_channels VALUES(?1,?2) ON CONFLICT(video_id) DO UPDATE "
                                           "SET channel_id=excluded.channel_id");
            if (!link) return fail(link.error());
            if (Status s = link->bind_text(1, entry.id); !s) return fail(s.error());
            if (Status s = link->bind_text(2, entry.channel_id); !s) return fail(s.error());
            if (Status s = link->run(); !s) return fail(s.error());
        }
        if (Status s = transaction->commit(); !s) return fail(s.error());
    }
    // Read back after the commit, so that the notice and the flags follow what the database holds.
    auto now_favourite = favorite_exists(*db_, entry.id);
    const bool favourite = now_favourite && *now_favourite;
    main_window_.set_notice_text(favourite ? QStringLiteral("Ajoutée aux favoris")
                                           : QStringLiteral("Retirée des favoris"));
    if (state_.current_video && state_.current_video->id == entry.id) main_window_.set_current_video_favorite(favourite);
    const QString id = q(entry.id);
    bool reloaded = false;
    // On the favourites page membership itself has changed, so the list is read again: a removed
    // video leaves it, where a changed flag would keep its row.
    if (main_window_.current_page() == QStringLiteral("Favoris")) {
        if (auto listed = list_library_videos(*db_, LibraryList::Favorites)) {
            shown_ = std::move(*listed);
            set_video_rows(shown_, RowsRead::SameListAgain);
            reloaded = true;
        }
    }
    // Elsewhere, and when the favourites cannot be read again, the rows shown take the new flag.
    if (!reloaded) {
        set_favourite_rows(*main_window_.video_list(), id, favourite);
        set_favourite_rows(*main_window_.watch_suggestions(), id, favourite);
    }
    channel_pages_.forget_data_version();
}

void App::play_up_next_entry(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= suggestions_.up_next.size()) return;
    const auto at = suggestions_.up_next.begin() + index;
    // Copied before the list is altered: open_video clears up_next when it changes video, and a
    // reference into it would dangle.
    VideoEntry entry = *at;
    // What follows the chosen entry becomes the queue, and the emptied entries are then erased.
    // With A, B, C, D and index 1, the queue is C, D and the list keeps A, B until open_video
    // rebuilds it from the queue.
    up_next_queue_.assign(std::make_move_iterator(at + 1), std::make_move_iterator(suggestions_.up_next.end()));
    suggestions_.up_next.erase(at + 1, suggestions_.up_next.end());
    open_video(std::move(entry), StreamQuality::automatic(), 0, 0.0, false, true);
}

void App::open_video_channel(const VideoEntry& entry) {
    const std::string channel = video_channel_id(*db_, entry);
    if (!is_channel_id(channel)) {
        main_window_.set_notice_text(QStringLiteral("La chaîne de cette vidéo n’est pas identifiée."));
        return;
    }
    channel_pages_.open_channel_videos(SubscriptionRow{channel, entry.channel, {}});
}

// Called first by open_video with the queue and again by tick_watch_suggestions with the search
// results added. As in set_video_rows, the book learns of the entries before the rows ask it for
// pictures.
void App::show_watch_suggestions(const std::vector<VideoEntry>& entries) {
    thumbnails_->set_list_thumbnails(ThumbnailListKind::WatchSuggestions, std::span<const VideoEntry>(entries));
    main_window_.set_watch_suggestions_available(!entries.empty());
    main_window_.watch_suggestions()->replace_rows(video_items_from_entries(entries, thumbnail_lookup(), &*db_));
}

void App::on_flag_setting(std::string_view key, bool on) {
    if (!guard()) return;
    Status written = write_setting(*db_, key, on);
    if (written) return;
    main_window_.set_notice_text(q(written.error().message));
    // The switch goes back to what is stored.
    const bool stored = read_flag_setting(*db_, key);
    // Any key other than autoplay is taken for the home page's discover switch, so a further flag
    // setting needs its own branch here.
    if (key == kAutoplaySetting) {
        main_window_.set_autoplay_enabled(stored);
    } else {
        main_window_.set_home_discover_enabled(stored);
    }
}

void App::on_play_result(int index) {
    trace_line_fmt("ui.play index={}", index);
    if (!guard()) return;
    auto entry = result_entry_at(shown_, index);
    if (!entry) {
        main_window_.set_notice_text(q(entry.error().message));
        main_window_.set_status_text(q(entry.error().message));
        return;
    }
    // result_entry_at has to refuse an index out of range, because the iterator arithmetic here
    // has no check. With ten rows and index 7 the last two are queued; the last row leaves an
    // empty queue. They are copied, since shown_ still backs the grid.
    up_next_queue_.assign(shown_.begin() + index + 1, shown_.end());
    open_video(std::move(*entry), StreamQuality::automatic(), 0, 0.0, false, true);
}

}  // namespace brisquelle
