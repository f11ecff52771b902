// The library layer beside bare SQLite on the same file: one position save, the history list of 500 rows, and the
// window's rows built from that list (each row's channel, progress, favourite and followed flags read from the
// library) beside the bare list query.

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <vector>

#include "library/position_saver.h"
#include "library/queries.h"
#include "core/rows/video_rows.h"
#include "fixtures/fixtures.h"

namespace {

using namespace brisquelle;

constexpr const char* kSaveSql =
    "INSERT INTO playback_progress(video_id,position,duration,completed,updated) VALUES(?1,?2,?3,?4,unixepoch()) "
    "ON CONFLICT(video_id) DO UPDATE SET position=excluded.position,duration=excluded.duration,"
    "completed=excluded.completed,updated=excluded.updated";
constexpr const char* kHistorySql =
    "SELECT v.id,v.title,v.channel,v.thumbnail,COALESCE((SELECT channel_id FROM video_channels WHERE "
    "video_id=v.id),'') FROM videos v JOIN history h ON v.id=h.id ORDER BY h.viewed DESC,h.rowid DESC";

// A library with 500 history videos of 50 channels (half of them followed), every fifth a favourite and every
// other one with a position, made once per benchmark.
struct Library {
    Library() {
        LibraryConnection db = std::move(open_library(path)).value();
        std::string sql = "BEGIN;";
        for (int c = 0; c < 50; ++c) {
            if (c % 2 == 0) sql += fmt::format("INSERT INTO subscriptions(id,name,logo) VALUES('UC{:022}','C','');", c);
        }
        for (int i = 0; i < 500; ++i) {
            sql += fmt::format("INSERT INTO videos VALUES('video{0:06}','Titre de la vidéo {0}','Chaîne {0}',"
                               "'https://i.ytimg.com/vi/video{0:06}/hqdefault.jpg');"
                               "INSERT INTO history VALUES('video{0:06}',{0});"
                               "INSERT INTO video_channels VALUES('video{0:06}','UC{1:022}');",
                               i, i % 50);
            if (i % 5 == 0) sql += fmt::format("INSERT INTO favorites(id) VALUES('video{:06}');", i);
            if (i % 2 == 0)
                sql += fmt::format("INSERT INTO playback_progress VALUES('video{:06}',30,600,0,1);", i);
        }
        sql += "COMMIT;";
        if (Status filled = db.execute(sql.c_str()); !filled) fmt::print(stderr, "fill: {}\n", filled.error().message);
    }
    brisquelle::testing::TempDir dir;
    std::filesystem::path path = dir / "library.sqlite";
};

sqlite3* bare_connection(const std::filesystem::path& path) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    sqlite3_busy_timeout(db, 3000);
    // The same configuration as the library's own connections (the journal mode also sets the sync level).
    sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA foreign_keys=ON;", nullptr, nullptr, nullptr);
    return db;
}

void BM_PositionSave_Saver(benchmark::State& state) {
    Library library;
    LibraryConnection db = std::move(open_library(library.path)).value();
    PositionSave save;
    save.entry.id = "video000042";
    save.duration = 600;
    for (auto _ : state) {
        save.position = save.position >= 500 ? 1 : save.position + 1;  // stays below the duration
        Status written = save_position(db, save);
        if (!written) state.SkipWithError(written.error().message.c_str());
    }
    Result<PlaybackProgress> stored = read_playback_progress(db, save.entry.id);
    if (!stored || stored->position != save.position) state.SkipWithError("the saver did not write");
}

// Baseline: the bare INSERT in its own transaction on a bare connection, prepared each time like the saver.
void BM_PositionSave_BareStatement(benchmark::State& state) {
    Library library;
    sqlite3* db = bare_connection(library.path);
    double position = 0;
    for (auto _ : state) {
        position = position >= 500 ? 1 : position + 1;
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db, kSaveSql, -1, &stmt, nullptr);
        sqlite3_bind_text(stmt, 1, "video000042", -1, SQLITE_TRANSIENT);
        sqlite3_bind_double(stmt, 2, position);
        sqlite3_bind_double(stmt, 3, 600);
        sqlite3_bind_int64(stmt, 4, 0);
        if (sqlite3_step(stmt) != SQLITE_DONE) state.SkipWithError(sqlite3_errmsg(db));
        sqlite3_finalize(stmt);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    sqlite3_close_v2(db);
}

void BM_History500_Library(benchmark::State& state) {
    Library library;
    LibraryConnection db = std::move(open_library(library.path)).value();
    for (auto _ : state) {
        Result<std::vector<VideoEntry>> rows = list_library_videos(db, LibraryList::History);
        if (!rows || rows->size() != 500) state.SkipWithError("history");
        benchmark::DoNotOptimize(rows);
    }
}

// Baseline: the same SQL through sqlite3, read into the same record.
void BM_History500_BareSqlite(benchmark::State& state) {
    Library library;
    sqlite3* db = bare_connection(library.path);
    for (auto _ : state) {
        std::vector<VideoEntry> rows;
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db, kHistorySql, -1, &stmt, nullptr);
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            VideoEntry entry;
            std::string* fields[] = {&entry.id, &entry.title, &entry.channel, &entry.thumbnail, &entry.channel_id};
            for (int c = 0; c < 5; ++c)
                fields[c]->assign(reinterpret_cast<const char*>(sqlite3_column_text(stmt, c)),
                                  static_cast<std::size_t>(sqlite3_column_bytes(stmt, c)));
            rows.push_back(std::move(entry));
        }
        sqlite3_finalize(stmt);
        if (rows.size() != 500) state.SkipWithError("history");
        benchmark::DoNotOptimize(rows);
    }
    sqlite3_close_v2(db);
}

// The list read with its facts and the window's rows built from it, as the history page shows them (no
// thumbnails).
void BM_History500_Rows(benchmark::State& state) {
    Library library;
    LibraryConnection db = std::move(open_library(library.path)).value();
    for (auto _ : state) {
        Result<LibraryVideos> list = read_library_videos(db, LibraryList::History);
        if (!list || list->entries.size() != 500) state.SkipWithError("history");
        std::vector<VideoItem> rows = video_items_with_facts(list->entries, list->facts, {});
        if (rows.size() != 500 || !rows.back().favorite || rows.back().progress != 0.05f || !rows.back().subscribed)
            state.SkipWithError("rows");
        benchmark::DoNotOptimize(rows);
    }
}

BENCHMARK(BM_PositionSave_BareStatement);
BENCHMARK(BM_PositionSave_Saver);
BENCHMARK(BM_History500_BareSqlite);
BENCHMARK(BM_History500_Library);
BENCHMARK(BM_History500_Rows);

}  // namespace
