/*
 * Records that a video started playing, and clears that record. A view goes through two
 * transactions in turn: the seen marks first, then the history part, which is skipped while
 * history keeping is off. A failing step returns before the commit.
 */
#include "library/history.h"

#include <utility>

#include "library/queries.h"
#include "library/settings.h"

namespace brisquelle {
namespace {

// Begins no transaction of its own, so it joins the one the caller holds open. The SQL must be a
// single statement whose only parameter is ?1.
Status run_with_id(const LibraryConnection& db, const char* sql, const std::string& id) {
    Result<Statement> statement = Statement::prepare(db, sql);
    if (!statement) return std::move(statement).error();
    if (Status bound = statement->bind_text(1, id); !bound) return bound;
    return statement->run();
}

Status mark_seen(const LibraryConnection& db, const std::string& id) {
    Result<Transaction> transaction = Transaction::begin(db);
    if (!transaction) return std::move(transaction).error();
    if (Status done = run_with_id(db, "UPDATE subscription_marks SET seen=1 WHERE video_id=?1", id); !done) return done;
    if (Status done = run_with_id(db, "UPDATE subscription_items SET seen=1 WHERE video_id=?1", id); !done) return done;
    return transaction->commit();
}

}  // namespace

Status record_history_view(const LibraryConnection& db, const VideoEntry& entry) {
    // Must be finished before the next begin, because SQLite does not nest transactions.
    if (Status marked = mark_seen(db, entry.id); !marked) return marked;
    Result<bool> history_on = read_history_enabled(db);
    if (!history_on) return std::move(history_on).error();
    if (!*history_on) return {};

    // The video, its history row, the trim and the prune stand or fall together: a failure part-way would leave
    // a history of more than 500 rows or videos that nothing refers to.
    Result<Transaction> transaction = Transaction::begin_immediate(db);
    if (!transaction) return std::move(transaction).error();
    if (Status stored = upsert_video(db, entry); !stored) return stored;
    if (Status viewed = run_with_id(db, "INSERT INTO history(id) VALUES(?1) ON CONFLICT(id) DO UPDATE SET viewed=unixepoch()",
                                    entry.id);
        !viewed)
        return viewed;
    // With 501 rows the subquery keeps 500 and one row goes. The trim comes before the prune, so
    // that the video it drops can go in the same call.
    Result<Statement> trim = Statement::prepare(
        db, "DELETE FROM history WHERE id NOT IN (SELECT id FROM history ORDER BY viewed DESC,rowid DESC LIMIT 500)");
    if (!trim) return std::move(trim).error();
    if (Status trimmed = trim->run(); !trimmed) return trimmed;
    if (Status pruned = prune_orphan_videos(db); !pruned) return pruned;
    return transaction->commit();
}

Status clear_history_rows(const LibraryConnection& db) {
    Result<Transaction> transaction = Transaction::begin_immediate(db);
    if (!transaction) return std::move(transaction).error();
    // Video rows are not pruned here; the next recorded history view does that.
    if (Status done = db.execute("DELETE FROM playback_progress; DELETE FROM history"); !done) return done;
    return transaction->commit();
}

// SQLite refuses VACUUM inside a transaction, so call this with none open.
Status reclaim_library_space(const LibraryConnection& db) { return db.execute("VACUUM"); }

}  // namespace brisquelle
