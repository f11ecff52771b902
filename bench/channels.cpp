// Channel reading beside its baselines in the same run: a 1 MiB feed of 30 entries read into items beside a bare
// namespace-aware XML scan of the same bytes; the list of 200 followed channels beside the bare query; an
// unchanged home reload (rows refilled in place) beside a reset of the same rows.

#include <benchmark/benchmark.h>
#include <expat.h>
#include <fmt/format.h>
#include <sqlite3.h>

#include <string>

#include "channels/feed_reader.h"
#include "core/controllers/home_page.h"
#include "core/main_window/main_window.h"
#include "library/subscriptions.h"
#include "fixtures/fixtures.h"

namespace {

using namespace brisquelle;

// "UC" and 22 more characters, the same 24-character shape that 'UC{:022}' gives the made-up
// channels in Followed.
constexpr const char* kChannel = "UCabcdefghijklmnopqrstuv";

// 30 entries with long descriptions, padded to exactly 1 MiB.
std::string large_feed() {
    // The feed is built in two steps: 30 entries that stay under the limit, then a comment that
    // fills the gap to it. The namespace declarations matter because both the reader and the bare
    // scan resolve the yt: and media: prefixes.
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><feed xmlns:yt=\"http://www.youtube.com/xml/schemas/2015\" "
        "xmlns:media=\"http://search.yahoo.com/mrss/\" xmlns=\"http://www.w3.org/2005/Atom\">"
        "<yt:channelId>abcdefghijklmnopqrstuv</yt:channelId><title>Nom</title>";
    // 30 descriptions of 33,000 bytes make 990,000 of the 1,048,576 bytes, which leaves 58,576 for
    // the markup and the padding. Longer descriptions or more entries must still fit in that room.
    const std::string description(33'000, 'd');
    for (int i = 0; i < 30; ++i) {
        // Entry 7 gets the id vid00000007, the time 10:07:00 and 1007 views. The index doubles as
        // the minute, so the dates stay valid only up to 60 entries.
        xml += fmt::format(
            "<entry><id>yt:video:vid{0:08}</id><yt:videoId>vid{0:08}</yt:videoId><yt:channelId>{1}</yt:channelId>"
            "<title>Vidéo numéro {0} &amp; suite</title><published>2024-05-01T10:{0:02}:00+00:00</published>"
            "<media:group><media:title>Vidéo {0}</media:title><media:description>{2}</media:description>"
            "<media:community><media:statistics views=\"{3}\"/></media:community></media:group></entry>",
            i, kChannel, description, 1000 + i);
    }
    xml += "</feed>";
    // The padding goes in front of the 7-character "</feed>", so the document stays well formed.
    // "<!--" and "-->" take 7 characters too, hence the second 7: the insertion adds exactly
    // kFeedMaxBytes minus the current size. The subtraction is unsigned, so a feed already within
    // 7 bytes of the limit would wrap to a huge count.
    xml.insert(xml.size() - 7, "<!--" + std::string(kFeedMaxBytes - xml.size() - 7, ' ') + "-->");
    return xml;
}

void BM_ReadChannelFeed(benchmark::State& state) {
    const std::string body = large_feed();
    const SubscriptionRow channel{kChannel, "Nom", ""};
    for (auto _ : state) {
        auto items = parse_channel_feed(body, channel);
        // Checking the count keeps a feed that is refused or partly read from being reported as a
        // fast read.
        if (!items || items->size() != 30) state.SkipWithError("feed not read");
        benchmark::DoNotOptimize(items);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
}

void BM_BareXmlScan(benchmark::State& state) {
    const std::string body = large_feed();
    for (auto _ : state) {
        // A finished expat parser cannot take a second document without a reset, so each pass
        // creates and frees its own. No handlers are set, which leaves only the parsing and the
        // namespace work; '\n' would separate URI from local name.
        XML_Parser parser = XML_ParserCreateNS("UTF-8", '\n');
        // XML_TRUE marks the last piece of input, so an unclosed element counts as an error.
        const XML_Status status = XML_Parse(parser, body.data(), static_cast<int>(body.size()), XML_TRUE);
        if (status != XML_STATUS_OK) state.SkipWithError("scan failed");
        XML_ParserFree(parser);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
}

// Fills the library through a connection local to the constructor; each benchmark then opens its
// own on path.
struct Followed {
    Followed() {
        LibraryConnection db = std::move(open_library(path)).value();
        std::string sql = "BEGIN;";
        for (int i = 0; i < 200; ++i) {
            // Each channel has its own added value, 1000 to 1199, so a newest-first order never
            // needs a tie-break.
            sql += fmt::format("INSERT INTO subscriptions(id,name,logo,added) VALUES('UC{:022}','Chaîne {}',"
                               "'https://yt3.ggpht.com/logo{}',{});",
                               i, i, i, 1000 + i);
        }
        sql += "COMMIT;";
        (void)db.execute(sql.c_str());
    }
    // Must stay ahead of path, whose initializer uses it; both are ready before the constructor
    // body opens the library.
    brisquelle::testing::TempDir dir;
    std::filesystem::path path = dir / "library.sqlite";
};

void BM_ListFollowedChannels(benchmark::State& state) {
    Followed library;
    LibraryConnection db = std::move(open_library(library.path)).value();
    for (auto _ : state) {
        auto rows = list_subscriptions(db);
        if (!rows || rows->size() != 200) state.SkipWithError("list failed");
        benchmark::DoNotOptimize(rows);
    }
}

void BM_BareFollowedQuery(benchmark::State& state) {
    Followed library;
    sqlite3* db = nullptr;
    sqlite3_open(library.path.c_str(), &db);
    for (auto _ : state) {
        // Preparing and finalizing inside the loop charges the baseline for a whole query each
        // pass; only opening the connection stays outside.
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(db, "SELECT id,name,logo FROM subscriptions ORDER BY added DESC,rowid DESC", -1, &statement,
                           nullptr);
        std::size_t bytes = 0;
        while (sqlite3_step(statement) == SQLITE_ROW) {
            // Asking for the length of each column makes the baseline touch all three values
            // without building strings.
            for (int column = 0; column < 3; ++column) bytes += static_cast<std::size_t>(sqlite3_column_bytes(statement, column));
        }
        sqlite3_finalize(statement);
        benchmark::DoNotOptimize(bytes);
    }
    sqlite3_close(db);
}

// A home page of 8 history videos and 60 publications.
struct HomeLibrary {
    // The news and hist prefixes keep the two groups apart, giving 68 distinct videos.
    HomeLibrary() {
        std::string sql = "BEGIN;INSERT INTO subscriptions(id,name,logo) VALUES('UCabcdefghijklmnopqrstuv','Nom','');";
        for (int i = 0; i < 60; ++i) {
            sql += fmt::format("INSERT INTO videos VALUES('news{0:07}','Publication {0}','Nom','t');"
                               "INSERT INTO subscription_items VALUES('news{0:07}','UCabcdefghijklmnopqrstuv',{0},1,0,0);",
                               i);
        }
        for (int i = 0; i < 8; ++i) {
            sql += fmt::format("INSERT INTO videos VALUES('hist{0:07}','Vue {0}','Autre','t');"
                               "INSERT INTO history VALUES('hist{0:07}',{0});",
                               i);
        }
        sql += "COMMIT;";
        (void)db.execute(sql.c_str());
    }
    // Declared before db so that the folder exists when the library opens and outlives the
    // connection on destruction.
    brisquelle::testing::TempDir dir;
    LibraryConnection db = std::move(open_library(dir / "library.sqlite")).value();
};

struct HomeBench {
    HomeLibrary library;
    // The queues come before state, which is given their addresses, so they are built first and
    // destroyed last. Nothing in this struct takes jobs off them.
    FeedJobQueue feed_jobs{1};
    FeedResultQueue feed_results{1};
    LiveJobQueue live_jobs{1};
    LiveResultQueue live_results{2};
    HomeState state{HomeQueues{&feed_jobs, &feed_results, &live_jobs, &live_results}, SteadyClock::instance(),
                    unix_seconds_now, {}};
    MainWindow window;
    HomeThumbnails thumbnails;
    HomeContext home() { return HomeContext{state, window, library.db, thumbnails}; }
};

// The load before the loop fills the lists, so each timed load reads the library again and finds
// the same rows.
void BM_HomeReloadInPlace(benchmark::State& state) {
    HomeBench bench;
    (void)load_home_lists(bench.home());
    for (auto _ : state) {
        if (!load_home_lists(bench.home())) state.SkipWithError("load failed");
    }
}

// The model side of an unchanged reload: the same rows refilled in place (no row differs, nothing is notified).
void BM_HomeRowsInPlace(benchmark::State& state) {
    HomeBench bench;
    (void)load_home_lists(bench.home());
    for (auto _ : state) {
        // Each list is handed its own rows, which leaves the database out of the timing; the
        // difference from BM_HomeReloadInPlace is the rest of the load.
        bench.window.home_resume_list()->update_rows(bench.window.home_resume_list()->rows());
        bench.window.home_news_list()->update_rows(bench.window.home_news_list()->rows());
        bench.window.latest_videos()->update_rows(bench.window.latest_videos()->rows());
    }
}

void BM_HomeReloadReset(benchmark::State& state) {
    HomeBench bench;
    (void)load_home_lists(bench.home());
    for (auto _ : state) {
        // The same rows again, as a reset of every list.
        bench.window.home_resume_list()->replace_rows(bench.window.home_resume_list()->rows());
        // Same three lists and same rows as BM_HomeRowsInPlace, so the two differ only in
        // update_rows against replace_rows.
        bench.window.home_news_list()->replace_rows(bench.window.home_news_list()->rows());
        bench.window.latest_videos()->replace_rows(bench.window.latest_videos()->rows());
    }
}

// Registration order is the default run order, which puts each measurement next to its baseline in
// the output.
BENCHMARK(BM_ReadChannelFeed);
BENCHMARK(BM_BareXmlScan);
BENCHMARK(BM_ListFollowedChannels);
BENCHMARK(BM_BareFollowedQuery);
BENCHMARK(BM_HomeReloadInPlace);
BENCHMARK(BM_HomeRowsInPlace);
BENCHMARK(BM_HomeReloadReset);

}  // namespace
