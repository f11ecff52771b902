// One history write (record_history_view) on a library of 500 history videos, beside the same statements through
// bare SQLite with each of the four history writes committed on its own. Then the step of the tick that applies a
// loaded video while a feed refresh writes the library on its own connection, as "subscription-news" does: the
// history write on the UI thread's connection (what the tick did) beside handing the view to the position saver
// (what it does); "max_ms" is the longest step.

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "library/history.h"
#include "library/position_saver.h"
#include "library/subscriptions.h"
#include "fixtures/fixtures.h"

namespace {

using namespace brisquelle;

struct Library {
    Library() {
        LibraryConnection db = std::move(open_library(path)).value();
        std::string sql = "BEGIN;";
        for (int i = 0; i < 500; ++i)
            sql += fmt::format("INSERT INTO videos VALUES('video{0:06}','Titre {0}','Chaîne {0}','u');"
                               "INSERT INTO history VALUES('video{0:06}',{0});",
                               i);
        sql += "COMMIT;";
        if (Status filled = db.execute(sql.c_str()); !filled) fmt::print(stderr, "fill: {}\n", filled.error().message);
    }
    brisquelle::testing::TempDir dir;
    std::filesystem::path path = dir / "library.sqlite";
};

VideoEntry watched(int i) {
    VideoEntry entry;
    entry.id = fmt::format("seen{:07}", i % 1000);
    entry.title = "Titre";
    entry.channel = "Chaîne";
    entry.thumbnail = "u";
    entry.channel_id = "UCaaaaaaaaaaaaaaaaaaaaaa";
    return entry;
}

void BM_HistoryView_Library(benchmark::State& state) {
    Library library;
    LibraryConnection db = std::move(open_library(library.path)).value();
    int i = 0;
    for (auto _ : state) {
        if (Status written = record_history_view(db, watched(i++)); !written) state.SkipWithError("history");
    }
}

bool run_bound(sqlite3* db, const char* sql, const std::string& a = {}, const std::string& b = {},
               const std::string& c = {}, const std::string& d = {}) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) return false;
    const std::string* values[] = {&a, &b, &c, &d};
    for (int p = 0; p < sqlite3_bind_parameter_count(stmt); ++p)
        sqlite3_bind_text(stmt, p + 1, values[p]->data(), static_cast<int>(values[p]->size()), SQLITE_TRANSIENT);
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    }
    sqlite3_finalize(stmt);
    return rc == SQLITE_DONE;
}

// Baseline: the same statements, the four history writes each in its own implicit transaction.
void BM_HistoryView_BareSqliteEachWriteCommitted(benchmark::State& state) {
    Library library;
    sqlite3* db = nullptr;
    sqlite3_open_v2(library.path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA foreign_keys=ON;", nullptr, nullptr, nullptr);
    int i = 0;
    for (auto _ : state) {
        const VideoEntry entry = watched(i++);
        bool ok = run_bound(db, "BEGIN DEFERRED") &&
                  run_bound(db, "UPDATE subscription_marks SET seen=1 WHERE video_id=?1", entry.id) &&
                  run_bound(db, "UPDATE subscription_items SET seen=1 WHERE video_id=?1", entry.id) &&
                  run_bound(db, "COMMIT") &&
                  run_bound(db, "SELECT COALESCE((SELECT value FROM settings WHERE key='history'),'1')");
        ok = ok && run_bound(db,
                             "INSERT INTO videos(id,title,channel,thumbnail) VALUES(?1,?2,?3,?4) ON CONFLICT(id) DO "
                             "UPDATE SET title=excluded.title,channel=excluded.channel,thumbnail=excluded.thumbnail",
                             entry.id, entry.title, entry.channel, entry.thumbnail) &&
             run_bound(db,
                       "INSERT INTO video_channels VALUES(?1,?2) ON CONFLICT(video_id) DO UPDATE SET "
                       "channel_id=excluded.channel_id",
                       entry.id, entry.channel_id) &&
             run_bound(db, "INSERT INTO history(id) VALUES(?1) ON CONFLICT(id) DO UPDATE SET viewed=unixepoch()",
                       entry.id) &&
             run_bound(db, "DELETE FROM history WHERE id NOT IN (SELECT id FROM history ORDER BY viewed DESC,rowid "
                           "DESC LIMIT 500)") &&
             run_bound(db, "DELETE FROM videos WHERE id NOT IN (SELECT id FROM favorites UNION SELECT id FROM history "
                           "UNION SELECT video_id FROM subscription_items)");
        if (!ok) state.SkipWithError(sqlite3_errmsg(db));
    }
    sqlite3_close_v2(db);
}

constexpr const char* kFeedChannel = "UCbbbbbbbbbbbbbbbbbbbbbb";

// A feed refresh that stores the 15 entries of its channel's feed again and again on its own connection.
class FeedWriter {
public:
    explicit FeedWriter(const std::filesystem::path& path) {
        LibraryConnection db = std::move(open_library(path)).value();
        (void)db.execute((std::string("INSERT INTO subscriptions(id,name,logo) VALUES('") + kFeedChannel +
                          "','Chaîne','')")
                             .c_str());
        thread_ = std::thread([this, path] {
            LibraryConnection writer = std::move(open_library(path)).value();
            std::vector<FeedItem> items;
            for (int i = 0; i < 15; ++i) {
                FeedItem item;
                item.entry = watched(900 + i);
                item.entry.id = fmt::format("feed{:07}", i);
                item.entry.channel_id = kFeedChannel;
                item.published = 1'700'000'000 + i;
                items.push_back(item);
            }
            // One store every few milliseconds: far more often than feeds arrive, but leaving the lock free
            // between stores as a refresh does while it fetches the next feed.
            for (std::int64_t now = 1'700'000'100; !stop_.load(); ++now) {
                (void)store_feed_items(writer, kFeedChannel, items, now);
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
    }
    ~FeedWriter() {
        stop_.store(true);
        thread_.join();
    }

private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

template <class Step>
void measure_steps(benchmark::State& state, Step step) {
    double longest = 0;
    for (auto _ : state) {
        const auto begin = std::chrono::steady_clock::now();
        step();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        longest = std::max(longest, seconds);
        state.SetIterationTime(seconds);
    }
    state.counters["max_ms"] = longest * 1000;
}

// Baseline: the history write in the tick, on the UI thread's connection, waiting for the feed's write lock.
void BM_LoadedTick_HistoryOnTheUiConnection_DuringFeedWrites(benchmark::State& state) {
    Library library;
    LibraryConnection db = std::move(open_library(library.path)).value();
    FeedWriter feed(library.path);
    int i = 0;
    measure_steps(state, [&] {
        if (Status written = record_history_view(db, watched(i++)); !written) state.SkipWithError("history");
    });
}

// The tick now hands the view to "playback-progress", whose connection waits for the lock.
void BM_LoadedTick_HistoryOfferedToTheSaver_DuringFeedWrites(benchmark::State& state) {
    Library library;
    PositionSaverHandle saver = std::move(start_position_saver(library.path)).value();
    FeedWriter feed(library.path);
    int i = 0;
    measure_steps(state, [&] {
        while (saver.take_history_outcome()) {
        }
        // A full queue (the saver behind the feed) would drop the view: the step stays a non-waiting offer.
        (void)saver.offer_history_view(watched(i++));
    });
}

}  // namespace

BENCHMARK(BM_HistoryView_BareSqliteEachWriteCommitted);
BENCHMARK(BM_HistoryView_Library);
BENCHMARK(BM_LoadedTick_HistoryOnTheUiConnection_DuringFeedWrites)->UseManualTime()->Iterations(300)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadedTick_HistoryOfferedToTheSaver_DuringFeedWrites)->UseManualTime()->Iterations(300)->Unit(benchmark::kMicrosecond);
