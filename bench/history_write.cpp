// One history write (record_history_view) on a library of 500 history videos, beside the same statements through
// bare SQLite with each of the four history writes committed on its own.

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <sqlite3.h>

#include <string>

#include "core/library/history.h"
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

}  // namespace

BENCHMARK(BM_HistoryView_BareSqliteEachWriteCommitted);
BENCHMARK(BM_HistoryView_Library);
