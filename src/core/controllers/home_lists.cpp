/*
 * Loads the home lists from the library into HomeState, pushes them to the window's list models,
 * and answers clicks on their rows. load_home_lists fills the state rows first and builds the
 * models from them. play_home_item and home_item_start later look a clicked index up in those same
 * state rows. An index that no longer fits gives no video or a start at 0.
 */
#include "core/controllers/home_page.h"
#include "library/subscriptions.h"
#include "core/main_window/main_window.h"
#include "core/rows/labels.h"

namespace brisquelle {
namespace {

// A video without a video_channels row gets an empty channel id instead of NULL. The rowid settles
// equal view times, so the later inserted row comes first.
constexpr const char* kResumeVideos =
    "SELECT v.id,v.title,v.channel,v.thumbnail,COALESCE((SELECT channel_id FROM video_channels WHERE "
    "video_id=v.id),'') FROM videos v JOIN history h ON v.id=h.id ORDER BY h.viewed DESC,h.rowid DESC LIMIT 8";
// The last column is 1 only for an item that is neither seen nor announced. The inner join leaves
// out items whose video has no row in videos.
constexpr const char* kNewsItems =
    "SELECT v.id,v.title,v.channel,v.thumbnail,i.channel_id,i.published,(i.seen=0 AND i.announced=0) FROM "
    "subscription_items i JOIN videos v ON v.id=i.video_id ORDER BY i.published DESC,i.video_id LIMIT 60";
// Same number as the LIMIT in kResumeVideos; change both together.
constexpr std::size_t kResumeRows = 8;
constexpr int kUpNextRows = 15;

template <class Rows>
Result<Rows> query_rows(const LibraryConnection& db, const char* sql, Result<Rows> (*map)(Statement&)) {
    Result<Statement> query = Statement::prepare(db, sql);
    if (!query) return std::move(query).error();
    return map(*query);
}

}  // namespace

Status load_home_lists(const HomeContext& home) {
    HomeState& state = home.state;
    MainWindow& window = home.window;
    Result<std::vector<VideoEntry>> history = query_rows(home.library, kResumeVideos, map_library_rows);
    if (!history) return std::move(history).error();
    Result<std::vector<HistoryEntry>> resume = map_history_progress_rows(home.library, *history, kResumeRows);
    if (!resume) return std::move(resume).error();
    state.resume_rows = std::move(resume).value();
    Result<std::vector<FeedRow>> news = query_rows(home.library, kNewsItems, map_feed_rows);
    if (!news) return std::move(news).error();
    state.news_rows = std::move(news).value();
    Result<std::int64_t> unseen = count_unseen_subscription_items(home.library);
    if (!unseen) return std::move(unseen).error();
    window.set_news_count(clamped_count(*unseen));
    Result<std::vector<SubscriptionRow>> followed = list_subscriptions(home.library);
    if (!followed) return std::move(followed).error();

    std::unordered_set<std::string> ids;
    bool newly_followed = false;
    for (const SubscriptionRow& channel : *followed) {
        // Compares with the ids of the previous load: {A} then {A, B} counts as newly followed,
        // {A, B} then {A} does not. On the first load the old set is empty, so a single followed
        // channel is enough.
        newly_followed = newly_followed || !state.followed_ids.count(channel.id);
        ids.insert(channel.id);
    }
    if (newly_followed) {
        state.next_feed_refresh = state.clock.now();
        state.last_live_check.reset();
    }
    // Must come before the move below, which takes the contents of ids.
    window.set_has_subscriptions(!ids.empty());
    state.followed_ids = std::move(ids);
    // Needs the new followed_ids: reports of channels no longer followed go before the live
    // section is rebuilt.
    std::erase_if(state.live_results, [&](const auto& entry) { return !state.followed_ids.count(entry.first); });

    // The page test matters: on other pages register_home_thumbnails would hand over an empty
    // list.
    if (is_home_or_subscriptions_page(window)) register_home_thumbnails(state, window, home.thumbnails);
    window.home_resume_list()->update_rows(resume_label(state.resume_rows, home.thumbnails.picture, &home.library));
    window.home_news_list()->update_rows(feed_item_rows(state.news_rows, home.thumbnails.picture, &home.library));
    refresh_live_section(home);
    // Reached only when every read succeeded; an error return above keeps the previously stored
    // version.
    state.library_version = read_data_version(home.library);
    return {};
}

std::optional<HomePlay> play_home_item(const HomeState& state, std::uint32_t list, int index) {
    if (index < 0) return std::nullopt;
    const auto at = static_cast<std::uint64_t>(index);
    std::optional<VideoEntry> chosen = home_row_at(state, list, at);
    if (!chosen) return std::nullopt;
    HomePlay play{std::move(*chosen), {}};
    // Index 3 asks for rows 4 to 18. In a list of 10 rows it stops at the first missing one and
    // returns rows 4 to 9.
    for (std::uint64_t next = at + 1; next <= at + kUpNextRows; ++next) {
        std::optional<VideoEntry> row = home_row_at(state, list, next);
        if (!row) break;
        play.up_next.push_back(std::move(*row));
    }
    return play;
}

double home_item_start(const HomeState& state, bool from_news, int index) {
    if (from_news || index < 0 || static_cast<std::size_t>(index) >= state.resume_rows.size()) return 0;
    const HistoryEntry& row = state.resume_rows[static_cast<std::size_t>(index)];
    // A finished video starts again from 0, as does one whose position is_known_position rejects
    // for its duration.
    return row.completed || !is_known_position(row.position, row.duration) ? 0 : row.position;
}

}  // namespace brisquelle
