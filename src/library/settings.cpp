#include "library/settings.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>

namespace brisquelle {
namespace {

Result<std::string> read_text(const LibraryConnection& db, const char* sql) {
    Result<Statement> query = Statement::prepare(db, sql);
    if (!query) return std::move(query).error();
    if (Status stepped = query->step_to_row(); !stepped) return std::move(stepped).error();
    return query->column_text(0);
}

// An unsigned decimal within 32 bits: an optional '+', then one or more ASCII digits and nothing else.
std::optional<std::uint32_t> parse_unsigned(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<unsigned>(c - '0');
        if (value > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

Status store(const LibraryConnection& db, const char* sql, std::string_view key, std::string_view value) {
    Result<Statement> statement = Statement::prepare(db, sql);
    if (!statement) return std::move(statement).error();
    int next = 1;
    if (!key.empty()) {
        if (Status bound = statement->bind_text(next++, key); !bound) return bound;
    }
    if (Status bound = statement->bind_text(next, value); !bound) return bound;
    return statement->run();
}

constexpr const char* kUpsertSetting =
    "INSERT INTO settings(key,value) VALUES(?1,?2) ON CONFLICT(key) DO UPDATE SET value=excluded.value";

}  // namespace

Result<unsigned> read_buffer_seconds(const LibraryConnection& db) {
    Result<std::string> stored =
        read_text(db, "SELECT COALESCE((SELECT value FROM settings WHERE key='buffer_seconds'),'30')");
    if (!stored) return std::move(stored).error();
    const std::optional<std::uint32_t> seconds = parse_unsigned(*stored);
    if (seconds && (*seconds == 15 || *seconds == 30 || *seconds == 60)) return static_cast<unsigned>(*seconds);
    return 30u;
}

bool read_flag_setting(const LibraryConnection& db, std::string_view key) {
    Result<Statement> query = Statement::prepare(db, "SELECT value FROM settings WHERE key=?1");
    if (!query || !query->bind_text(1, key)) return true;
    Result<bool> row = query->step();
    if (!row || !*row) return true;
    Result<std::string> value = query->column_text(0);
    return !value || *value == "1";
}

Result<bool> read_history_enabled(const LibraryConnection& db) {
    Result<std::string> stored = read_text(db, "SELECT COALESCE((SELECT value FROM settings WHERE key='history'),'1')");
    if (!stored) return std::move(stored).error();
    return *stored == "1";
}

Status write_setting(const LibraryConnection& db, std::string_view key, bool on) {
    return store(db, kUpsertSetting, key, on ? "1" : "0");
}

Status write_history_enabled(const LibraryConnection& db, bool on) {
    return store(db, "INSERT INTO settings VALUES('history',?1) ON CONFLICT(key) DO UPDATE SET value=excluded.value", {},
                 on ? "1" : "0");
}

Status write_buffer_seconds(const LibraryConnection& db, unsigned seconds) {
    return store(db,
                 "INSERT INTO settings(key,value) VALUES('buffer_seconds',?1) ON CONFLICT(key) DO UPDATE SET "
                 "value=excluded.value",
                 {}, std::to_string(seconds));
}

}  // namespace brisquelle
