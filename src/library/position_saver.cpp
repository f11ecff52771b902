/*
 * Runs the library writes on one background thread and gives the UI thread a handle to feed it and
 * to collect results. Offers put jobs into one shared queue; the thread carries them out in order,
 * trying again while the library is locked, and posts errors or outcomes for the handle to take.
 * Both sides hold the queue and the reply objects by shared pointer, so these outlive whichever
 * side ends first. Closing goes in a fixed order: refuse new jobs, request the stop, join.
 */
#include "library/position_saver.h"

#include <cmath>
#include <memory>
#include <utility>

#include "base/ids.h"
#include "base/trace.h"
#include "library/database.h"
#include "library/history.h"
#include "library/settings.h"

namespace brisquelle {
namespace {

// The comparison alone would let positive infinity through, hence the isfinite test; NaN fails
// both.
bool valid_seconds(double seconds) { return std::isfinite(seconds) && seconds >= 0; }

Result<bool> in_history(const LibraryConnection& db, const std::string& id) {
    return query_flag(db, "SELECT EXISTS(SELECT 1 FROM history WHERE id=?1)", id);
}

}  // namespace

Status save_position(const LibraryConnection& db, const PositionSave& save) {
    if (!is_video_id(save.entry.id) || !valid_seconds(save.position) || !valid_seconds(save.duration))
        return Error{kInvalidPositionText};
    const PlaybackProgress progress = stored_progress(save);
    // The setting and the history row are read inside the same immediate transaction as the write.
    // Another connection therefore cannot clear the history between the check and the write and
    // leave a position for a video that is no longer listed.
    Result<Transaction> transaction = Transaction::begin_immediate(db);
    if (!transaction) return std::move(transaction).error();
    Result<bool> history_on = read_history_enabled(db);
    if (!history_on) return std::move(history_on).error();
    // Committing with nothing written ends the transaction as a success, so the saver posts no
    // error text.
    if (!*history_on) return transaction->commit();
    Result<bool> known = in_history(db, save.entry.id);
    if (!known) return std::move(known).error();
    if (!*known) return transaction->commit();

    // There is one row per video: a later save replaces all its values, including a completed flag
    // set earlier.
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
    // At 600 of 600 seconds this stores {0, 600, true}; at 590 of 600 it stores the position as it
    // is. An unknown duration is 0, and without the test for a positive duration a position of 90
    // would count as completed, since 90 >= 0.
    if (save.ended || (save.duration > 0 && save.position >= save.duration)) return {0, save.duration, true};
    return {save.position, save.duration, false};
}

void run_position_saver(const std::filesystem::path& library_path, PositionSaveQueue& saves,
                        SaverReplySlot& replies, HistoryOutcomes& history, WriteOutcomes& writes,
                        std::stop_token stop) {
    // Later records are refused at once whatever ends the saver.
    struct CloseOnExit {
        // Declared before the connection and so destroyed after it: the queue is closed last on
        // both ways out of the function.
        PositionSaveQueue& queue;
        ~CloseOnExit() { queue.close_and_discard(); }
    } close_on_exit{saves};

    LockPatience patience(stop);  // before the connection, which may call it until it closes
    Result<LibraryConnection> db = open_library(library_path);
    if (!db) {
        (void)replies.offer(db.error().message);
        // A history view or a window write already queued is answered, so that its failure shows.
        saves.close();
        // The queue is closed before it is drained, so no job can slip in behind the last
        // try_receive and stay unanswered. Queued positions are dropped here; the open error
        // offered above stands for them all.
        while (std::optional<SaverJob> job = saves.try_receive()) {
            if (std::holds_alternative<HistoryView>(*job)) history.try_send(Status(db.error()));
            if (auto* write = std::get_if<QueuedWrite>(&*job)) {
                writes.try_send(WriteDone{write->serial, std::move(write->write), db.error(), false});
            }
        }
        return;
    }
    patience.watch(*db);
    // Says what a lock kept from the library until the writer gave up (at its close).
    const auto lost = [](const char* what, const Status& outcome) {
        if (!outcome && is_lock_refusal(outcome.error())) trace_line_fmt("library.write.lost what={}", what);
    };
    // A stop request ends the wait only once the queue is empty: what was accepted is written.
    while (std::optional<SaverJob> job = saves.receive(stop)) {
        // The job is only pointed to, not moved from, because retry may run the lambda several
        // times on the same record. Each try begins a new transaction.
        if (const auto* save = std::get_if<PositionSave>(&*job)) {
            Status written = patience.retry([&] { return save_position(*db, *save); });
            lost("position", written);
            // Only a failed position is answered, while views and window writes also post their
            // success.
            if (!written) (void)replies.offer(written.error().message);
        } else if (const auto* view = std::get_if<HistoryView>(&*job)) {
            Status written = patience.retry([&] { return record_history_view(*db, view->entry); });
            lost("history", written);
            history.try_send(std::move(written));
        } else {
            WriteDone done = carry_out(*db, std::move(std::get<QueuedWrite>(*job)), patience);
            // The kind and the status are read before the next line moves the outcome away.
            lost(write_kind(done.write), done.status);
            writes.try_send(std::move(done));
        }
    }
}

Result<PositionSaverHandle> start_position_saver(std::filesystem::path library_path) {
    auto saves = std::make_shared<PositionSaveQueue>();
    auto replies = std::make_shared<SaverReplySlot>();
    auto history = std::make_shared<HistoryOutcomes>();
    auto writes = std::make_shared<WriteOutcomes>();
    // The lambda copies the shared pointers, since the handle below still needs its own. If the
    // thread does not start, the error is returned and no handle exists.
    Result<ThreadHandle> thread = ThreadHandle::spawn(
        "playback-progress",
        [saves, replies, history, writes, path = std::move(library_path)](std::stop_token stop) {
            run_position_saver(path, *saves, *replies, *history, *writes, stop);
        },
        kLargeThreadStack);
    if (!thread) return thread_start_error("Sauvegarde des positions", thread.error());
    return PositionSaverHandle(std::move(saves), std::move(replies), std::move(history), std::move(writes),
                               std::move(thread).value());
}

PositionSaverHandle::PositionSaverHandle(std::shared_ptr<PositionSaveQueue> saves,
                                         std::shared_ptr<SaverReplySlot> replies,
                                         std::shared_ptr<HistoryOutcomes> history,
                                         std::shared_ptr<WriteOutcomes> writes, ThreadHandle thread)
    : saves_(std::move(saves)),
      replies_(std::move(replies)),
      history_(std::move(history)),
      writes_(std::move(writes)),
      thread_(std::move(thread)) {}

PositionSaverHandle& PositionSaverHandle::operator=(PositionSaverHandle&& other) noexcept {
    // Without this test a self-assignment would close its own running saver. Otherwise close waits
    // for the old thread, so the assignment can block until the old queue is written.
    if (this != &other) {
        close();
        saves_ = std::move(other.saves_);
        replies_ = std::move(other.replies_);
        history_ = std::move(other.history_);
        writes_ = std::move(other.writes_);
        thread_ = std::move(other.thread_);  // this one is empty since close
        // The serial numbers go on where the other handle stopped, so that outcomes still waiting
        // in its channel keep distinct numbers.
        last_serial_ = other.last_serial_;
    }
    return *this;
}

// The limit counts every waiting job: 16 queued window writes are enough to have a position
// refused. A position also gets the busy text when the saver has ended and closed its queue, where
// a history view gets the closed text.
std::optional<std::string> PositionSaverHandle::offer(PositionSave save) {
    if (!saves_) return std::string(kSaverClosedText);
    // Only this thread sends: the size read here is at most what the queue holds when the record goes in.
    if (saves_->size() >= kPositionSaveQueue || saves_->try_send(SaverJob{std::move(save)}) != SendOutcome::Sent)
        return std::string(kSaverBusyText);
    return std::nullopt;
}

std::optional<std::string> PositionSaverHandle::offer_history_view(VideoEntry entry) {
    if (!saves_) return std::string(kSaverClosedText);
    if (saves_->size() >= kPositionSaveQueue) return std::string(kHistoryQueueFullText);
    if (saves_->try_send(SaverJob{HistoryView{std::move(entry)}}) != SendOutcome::Sent)
        return std::string(kSaverClosedText);
    return std::nullopt;
}

Result<std::uint64_t> PositionSaverHandle::offer_write(LibraryWrite write) {
    if (!saves_) return Error{kWriterClosedText};
    // Serials start at 1. The number is taken before the send, so a refused write uses one up: a
    // refusal after serial 4 consumes 5.
    const std::uint64_t serial = ++last_serial_;
    if (saves_->try_send(SaverJob{QueuedWrite{serial, std::move(write)}}) != SendOutcome::Sent)
        return Error{kWriterClosedText};
    return serial;
}

std::optional<WriteDone> PositionSaverHandle::take_write_outcome() {
    if (!writes_) return std::nullopt;
    return writes_->try_receive();
}

std::optional<Status> PositionSaverHandle::take_history_outcome() {
    if (!history_) return std::nullopt;
    return history_->try_receive();
}

std::optional<std::string> PositionSaverHandle::take_reply() {
    if (!replies_) return std::nullopt;
    return replies_->take();
}

// Only the queue is released. The reply slot and both outcome channels stay, so the results of
// jobs written during the close can still be taken afterwards.
void PositionSaverHandle::close() {
    if (saves_) saves_->close();
    saves_.reset();
    if (thread_.joinable()) {
        // The stop is requested before the join because LockPatience was built on this token: it
        // is what bounds the wait for a lock that persists.
        thread_.request_stop();
        (void)thread_.join();
    }
}

std::optional<std::string> offer_position_save(PositionSaverHandle& saver, PositionSave save) {
    return saver.offer(std::move(save));
}

std::optional<std::string> take_saver_reply(PositionSaverHandle& saver) { return saver.take_reply(); }

void close_position_saver(PositionSaverHandle& saver) { saver.close(); }

}  // namespace brisquelle
