/*
 * Stores resume positions in the SQLite library from a background thread, so the UI does not wait
 * for the disk. The UI offers records to a bounded queue; the thread opens its own connection,
 * takes them one by one and writes each in its own transaction. Error texts travel back through a
 * one-slot queue that the UI polls. Shutdown relies on the channel: releasing the sending end lets
 * the thread drain the queue and finish, and only then is it joined.
 */
#include "core/library/position_saver.h"

#include <cmath>
#include <memory>
#include <utility>

#include "base/ids.h"
#include "core/library/database.h"
#include "core/library/settings.h"

namespace brisquelle {
namespace {

// NaN and both infinities are refused along with negative values. Zero passes, because a duration
// of 0 means unknown.
bool valid_seconds(double seconds) { return std::isfinite(seconds) && seconds >= 0; }

Result<bool> in_history(const LibraryConnection& db, const std::string& id) {
    return query_flag(db, "SELECT EXISTS(SELECT 1 FROM history WHERE id=?1)", id);
}

}  // namespace

Status save_position(const LibraryConnection& db, const PositionSave& save) {
    if (!is_video_id(save.entry.id) || !valid_seconds(save.position) || !valid_seconds(save.duration))
        return Error{kInvalidPositionText};
    const PlaybackProgress progress = stored_progress(save);
    // An immediate transaction takes SQLite's write lock at once. The history switch and the
    // history row therefore cannot be changed by another connection between the checks below and
    // the write.
    Result<Transaction> transaction = Transaction::begin_immediate(db);
    if (!transaction) return std::move(transaction).error();
    Result<bool> history_on = read_history_enabled(db);
    if (!history_on) return std::move(history_on).error();
    // Nothing has been written at this point; the commit just ends the transaction and reports
    // success, as it does for a video outside the history.
    if (!*history_on) return transaction->commit();
    Result<bool> known = in_history(db, save.entry.id);
    if (!known) return std::move(known).error();
    if (!*known) return transaction->commit();

    // There is one row per video: a later save overwrites the position, duration, completion and
    // time of the earlier one.
    Result<Statement> write = Statement::prepare(
        db,
        "INSERT INTO playback_progress(video_id,position,duration,completed,updated) "
        "VALUES(?1,?2,?3,?4,unixepoch()) ON CONFLICT(video_id) DO UPDATE SET position=excluded.position,"
        "duration=excluded.duration,completed=excluded.completed,updated=excluded.updated");
    if (!write) return std::move(write).error();
    if (Status bound = write->bind_text(1, save.entry.id); !bound) return bound;
    if (Status bound = write->bind_double(2, progress.position); !bound) return bound;
    if (Status bound = write->bind_double(3, progress.duration); !bound) return bound;
    if (Status bound = write->bind_int(4, progress.completed ? 1 : 0); !bound) return bound;
    if (Status written = write->run(); !written) return written;
    return transaction->commit();
}

PlaybackProgress stored_progress(const PositionSave& save) {
    // The duration is compared only when known. Position 600 of 600 gives {0, 600, true}, while
    // position 40 with duration 0 gives {40, 0, false}. An ended record is completed whatever its
    // times.
    if (save.ended || (save.duration > 0 && save.position >= save.duration)) return {0, save.duration, true};
    return {save.position, save.duration, false};
}

void run_position_saver(const std::filesystem::path& library_path, ChannelReceiver<PositionSave> saves,
                        ChannelSender<std::string> replies) {
    Result<LibraryConnection> db = open_library(library_path);
    if (!db) {
        (void)replies.try_send(db.error().message);
        // Returning releases the receiving end, so later offers fail and the UI shows the busy
        // text for them.
        return;
    }
    // The loop ends only when the sending end is gone and the queue is empty; the thread's stop
    // token is not consulted.
    while (std::optional<PositionSave> save = saves.receive()) {
        // An error text that finds the reply slot still occupied is dropped, so a slow UI cannot
        // hold up the saves.
        if (Status written = save_position(*db, *save); !written) (void)replies.try_send(written.error().message);
    }
}

Result<PositionSaverHandle> start_position_saver(std::filesystem::path library_path) {
    auto [save_sender, save_receiver] = make_bounded_channel<PositionSave>(kPositionSaveQueue);
    auto [reply_sender, reply_receiver] = make_bounded_channel<std::string>(1);
    // std::function needs a copyable body: the channel ends travel in a shared box.
    struct Ends {
        ChannelReceiver<PositionSave> saves;
        ChannelSender<std::string> replies;
    };
    auto ends = std::make_shared<Ends>(Ends{std::move(save_receiver), std::move(reply_sender)});
    Result<ThreadHandle> thread = ThreadHandle::spawn(
        "playback-progress",
        [ends, path = std::move(library_path)](std::stop_token) {
            // The ends are moved out of the box into the body's parameters, so they close when the
            // body returns. This also means the closure can run only once.
            run_position_saver(path, std::move(ends->saves), std::move(ends->replies));
        },
        kLargeThreadStack);
    if (!thread) return std::move(thread).error();

    PositionSaverHandle saver;
    saver.thread.emplace(std::move(thread).value());
    saver.saves.emplace(std::move(save_sender));
    saver.replies.emplace(std::move(reply_receiver));
    return saver;
}

std::optional<std::string> offer_position_save(PositionSaverHandle& saver, PositionSave save) {
    if (!saver.saves) return std::string(kSaverClosedText);
    // Every outcome but Sent gives the busy text, including a send that fails because the thread
    // has already released its end.
    if (saver.saves->try_send(std::move(save)) != SendOutcome::Sent) return std::string(kSaverBusyText);
    return std::nullopt;
}

std::optional<std::string> take_saver_reply(PositionSaverHandle& saver) {
    if (!saver.replies) return std::nullopt;
    return saver.replies->try_receive();
}

void close_position_saver(PositionSaverHandle& saver) {
    // The sending end must go before the join: with it still open, the thread would wait in
    // receive() and the join would not return.
    saver.saves.reset();
    if (saver.thread) {
        (void)saver.thread->join();
        saver.thread.reset();
    }
}

}  // namespace brisquelle
