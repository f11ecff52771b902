/*
 * Lets the library tests reach a file in two ways, through a plain SQLite connection and through
 * the library's own open, with the same query and execution code behind both. Failures to open a
 * file or to prepare or run SQL are recorded as non-fatal test failures, so the test goes on with
 * an empty result. The writer helper runs the saver loop on a thread over queues it creates itself
 * and keeps a share of the outcomes to wait on.
 */
#include "library_support.h"

#include <gtest/gtest.h>

#include "fixtures/fixtures.h"

namespace testing_library {
namespace {

std::vector<std::string> collect(sqlite3* db, const std::string& sql) {
    std::vector<std::string> out;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db);
        return out;
    }
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        std::string line;
        for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
            if (c) line += '|';
            // SQLite returns a null pointer for NULL, so it is spelled out; a stored text "NULL"
            // would look the same.
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
            line += text ? text : "NULL";
        }
        out.push_back(line);
    }
    sqlite3_finalize(stmt);
    return out;
}

void run(sqlite3* db, const std::string& sql) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        ADD_FAILURE() << sql << ": " << (message ? message : "?");
        sqlite3_free(message);
    }
}

}  // namespace

RawConnection::RawConnection(const std::filesystem::path& path) {
    if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK) ADD_FAILURE() << "open " << path << ": " << sqlite3_errmsg(db_);
    // Longer than the library's own 3000 ms.
    sqlite3_busy_timeout(db_, 5000);
}

RawConnection::~RawConnection() { sqlite3_close_v2(db_); }

void RawConnection::exec(const std::string& sql) const { run(db_, sql); }
std::vector<std::string> RawConnection::rows(const std::string& sql) const { return collect(db_, sql); }

void exec(const brisquelle::LibraryConnection& db, const std::string& sql) { run(db.get(), sql); }
std::vector<std::string> rows(const brisquelle::LibraryConnection& db, const std::string& sql) {
    return collect(db.get(), sql);
}

// On failure the caller gets an empty connection, so a test that cannot go on without one must
// check it.
brisquelle::LibraryConnection open_or_fail(const std::filesystem::path& path) {
    brisquelle::Result<brisquelle::LibraryConnection> db = brisquelle::open_library(path);
    if (!db) {
        ADD_FAILURE() << "open_library: " << db.error().message;
        return {};
    }
    return std::move(db).value();
}

WriterUnderTest::WriterUnderTest(const std::filesystem::path& path) {
    auto saves = std::make_shared<brisquelle::PositionSaveQueue>();
    auto replies = std::make_shared<brisquelle::SaverReplySlot>();
    auto history = std::make_shared<brisquelle::HistoryOutcomes>();
    // The lambda copies the shared pointers, so the queues live as long as the thread uses them.
    brisquelle::Result<brisquelle::ThreadHandle> thread = brisquelle::ThreadHandle::spawn(
        "playback-progress", [saves, replies, history, outcomes = outcomes_, path](std::stop_token stop) {
            brisquelle::run_position_saver(path, *saves, *replies, *history, *outcomes, stop);
        });
    EXPECT_TRUE(thread.ok());
    if (thread) {
        handle_ = brisquelle::PositionSaverHandle(saves, replies, history, outcomes_, std::move(thread).value());
    }
}

brisquelle::WriteDone WriterUnderTest::next() {
    // The wait is bounded, so a stuck writer fails the test instead of hanging it.
    std::optional<brisquelle::WriteDone> done = outcomes_->receive_for(brisquelle::testing::kPromptly);
    EXPECT_TRUE(done.has_value()) << "no write outcome";
    return done ? std::move(*done) : brisquelle::WriteDone{};
}

}  // namespace testing_library
