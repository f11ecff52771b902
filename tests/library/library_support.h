#pragma once
// Direct SQLite access for the library tests: a second, plain connection that sees the file as it is on disk.

#include <sqlite3.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "library/database.h"
#include "library/position_saver.h"

namespace testing_library {

// A plain connection (no schema work), closed on release.
class RawConnection {
public:
    explicit RawConnection(const std::filesystem::path& path);
    ~RawConnection();
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;
    sqlite3* get() const { return db_; }
    // Runs fixed SQL; fails the test on error.
    void exec(const std::string& sql) const;
    // Every row of a query, each column as text ("NULL" for NULL), fields joined by '|'.
    std::vector<std::string> rows(const std::string& sql) const;

private:
    sqlite3* db_ = nullptr;
};

// Runs fixed SQL on a library connection; fails the test on error.
void exec(const brisquelle::LibraryConnection& db, const std::string& sql);
std::vector<std::string> rows(const brisquelle::LibraryConnection& db, const std::string& sql);

brisquelle::LibraryConnection open_or_fail(const std::filesystem::path& path);

// The library writer on the file at `path`, whose write outcomes the test takes itself, in order.
class WriterUnderTest {
public:
    explicit WriterUnderTest(const std::filesystem::path& path);
    brisquelle::PositionSaverHandle& handle() { return handle_; }
    // The outcome of the next write carried out, waited for (bounded); a failed test and an empty outcome when
    // none comes.
    brisquelle::WriteDone next();

private:
    std::shared_ptr<brisquelle::WriteOutcomes> outcomes_ = std::make_shared<brisquelle::WriteOutcomes>();
    brisquelle::PositionSaverHandle handle_;
};

}  // namespace testing_library
