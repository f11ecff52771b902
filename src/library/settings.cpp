/*
 * Reads and writes single rows of the settings table, with each value kept as text. Every read
 * goes through read_setting_value, which takes its key, fallback text, parser and failure policy
 * from a StoredSetting, and every write ends in write_setting_value. The parsers accept any text,
 * so a stored value that makes no sense gives a usable number and not an error.
 */
#include "library/settings.h"

#include <optional>
#include <string>
#include <utility>

#include "base/text.h"

namespace brisquelle {

unsigned parse_switch(std::string_view stored) { return stored == "1" ? 1 : 0; }

unsigned parse_buffer_seconds(std::string_view stored) {
    if (!stored.empty() && stored.front() == '+') stored.remove_prefix(1);
    const std::optional<std::uint64_t> seconds = parse_unsigned(stored);
    // "+60" loses its sign and gives 60, while "45" is a number but not one of the three lengths,
    // so it gives 30.
    if (seconds && (*seconds == 15 || *seconds == 30 || *seconds == 60)) return static_cast<unsigned>(*seconds);
    return 30;
}

Result<unsigned> read_setting_value(const LibraryConnection& db, const StoredSetting& setting) {
    // Gathers a failure to prepare, bind, step or read the column into one result, so the policy
    // below is applied in a single place.
    const auto stored = [&]() -> Result<std::string> {
        Result<Statement> query = Statement::prepare(db, "SELECT value FROM settings WHERE key=?1");
        if (!query) return std::move(query).error();
        if (Status bound = query->bind_text(1, setting.key); !bound) return std::move(bound).error();
        Result<bool> row = query->step();
        if (!row) return std::move(row).error();
        if (!*row) return std::string(setting.missing);
        return query->column_text(0);
    }();
    if (stored) return setting.parse(*stored);
    // A value of another type than text was not stored by this program: the row is left out, as missing.
    const bool mistyped = (stored.error().code & 0xff) == SQLITE_MISMATCH;
    if (mistyped) trace_unreadable_rows(1, stored.error());
    // A history value stored as an integer reads as "1", but a failed prepare is returned for
    // history and reads as "1" for autoplay.
    if (mistyped || setting.unreadable_is_missing) return setting.parse(setting.missing);
    return std::move(stored).error();
}

Status write_setting_value(const LibraryConnection& db, const StoredSetting& setting, unsigned value) {
    Result<Statement> statement = Statement::prepare(
        db, "INSERT INTO settings(key,value) VALUES(?1,?2) ON CONFLICT(key) DO UPDATE SET value=excluded.value");
    if (!statement) return std::move(statement).error();
    if (Status bound = statement->bind_text(1, setting.key); !bound) return bound;
    if (Status bound = statement->bind_text(2, std::to_string(value)); !bound) return bound;
    return statement->run();
}

Result<unsigned> read_buffer_seconds(const LibraryConnection& db) {
    return read_setting_value(db, kBufferSecondsSetting);
}

bool read_flag_setting(const LibraryConnection& db, const StoredSetting& setting) {
    const Result<unsigned> on = read_setting_value(db, setting);
    return !on || *on == 1;
}

Result<bool> read_history_enabled(const LibraryConnection& db) {
    Result<unsigned> on = read_setting_value(db, kHistorySetting);
    if (!on) return std::move(on).error();
    return *on == 1;
}

Status write_setting(const LibraryConnection& db, const StoredSetting& setting, bool on) {
    return write_setting_value(db, setting, on ? 1 : 0);
}

Status write_history_enabled(const LibraryConnection& db, bool on) { return write_setting(db, kHistorySetting, on); }

// The range is not checked here: 45 would be stored as "45" and read back as 30.
Status write_buffer_seconds(const LibraryConnection& db, unsigned seconds) {
    return write_setting_value(db, kBufferSecondsSetting, seconds);
}

}  // namespace brisquelle
