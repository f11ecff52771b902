#include "library/position_saver.h"

#include <cmath>
#include <memory>
#include <utility>

#include "base/ids.h"
#include "library/database.h"
#include "library/history.h"
#include "library/settings.h"

namespace brisquelle {
namespace {

bool valid_seconds(double seconds) { return std::isfinite(seconds) && seconds >= 0; }

Result<bool> in_history(const LibraryConnection& db, const std::string& id) {
    return query_flag(db, "SELECT EXISTS(SELECT 1 FROM history WHERE id=?1)", id);
}

}  // namespace

Status save_position(const LibraryConnection& db, const PositionSave& save) {
    if (!is_video_id(save.entry.id) || !valid_seconds(save.position) || !valid_seconds(save.duration))
        return Error{kInvalidPositionText};
    const PlaybackProgress progress = stored_progress(save);
    Result<Transaction> transaction = Transaction::begin_immediate(db);
    if (!transaction) return std::move(transaction).error();
    Result<bool> history_on = read_history_enabled(db);
    if (!history_on) return std::move(history_on).error();
    if (!*history_on) return transaction->commit();
    Result<bool> known = in_history(db, save.entry.id);
    if (!known) return std::move(known).error();
    if (!*known) return transaction->commit();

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
    if (save.ended || (save.duration > 0 && save.position >= save.duration)) return {0, save.duration, true};
    return {save.position, save.duration, false};
}

void run_position_saver(const std::filesystem::path& library_path, PositionSaveQueue& saves,
                        SaverReplySlot& replies, HistoryOutcomes& history, std::stop_token stop) {
    // Later records are refused at once whatever ends the saver.
    struct CloseOnExit {
        PositionSaveQueue& queue;
        ~CloseOnExit() { queue.close_and_discard(); }
    } close_on_exit{saves};

    Result<LibraryConnection> db = open_library(library_path);
    if (!db) {
        (void)replies.offer(db.error().message);
        // A history view already queued is answered, so that its failure shows.
        saves.close();
        while (std::optional<SaverJob> job = saves.try_receive()) {
            if (std::holds_alternative<HistoryView>(*job)) history.try_send(Status(db.error()));
        }
        return;
    }
    // A stop request ends the wait only once the queue is empty: what was accepted is written.
    while (std::optional<SaverJob> job = saves.receive(stop)) {
        if (const auto* save = std::get_if<PositionSave>(&*job)) {
            if (Status written = save_position(*db, *save); !written) (void)replies.offer(written.error().message);
        } else if (const auto* view = std::get_if<HistoryView>(&*job)) {
            history.try_send(record_history_view(*db, view->entry));
        } else {
            std::get<SaverFlush>(*job).written->set_value();
        }
    }
}

Result<PositionSaverHandle> start_position_saver(std::filesystem::path library_path) {
    auto saves = std::make_shared<PositionSaveQueue>(kPositionSaveQueue);
    auto replies = std::make_shared<SaverReplySlot>();
    auto history = std::make_shared<HistoryOutcomes>();
    Result<ThreadHandle> thread = ThreadHandle::spawn(
        "playback-progress",
        [saves, replies, history, path = std::move(library_path)](std::stop_token stop) {
            run_position_saver(path, *saves, *replies, *history, stop);
        },
        kLargeThreadStack);
    if (!thread) return thread_start_error("Sauvegarde des positions", thread.error());
    return PositionSaverHandle(std::move(saves), std::move(replies), std::move(history), std::move(thread).value());
}

PositionSaverHandle::PositionSaverHandle(std::shared_ptr<PositionSaveQueue> saves,
                                         std::shared_ptr<SaverReplySlot> replies,
                                         std::shared_ptr<HistoryOutcomes> history, ThreadHandle thread)
    : saves_(std::move(saves)),
      replies_(std::move(replies)),
      history_(std::move(history)),
      thread_(std::move(thread)) {}

PositionSaverHandle& PositionSaverHandle::operator=(PositionSaverHandle&& other) noexcept {
    if (this != &other) {
        close();
        saves_ = std::move(other.saves_);
        replies_ = std::move(other.replies_);
        history_ = std::move(other.history_);
        thread_ = std::move(other.thread_);  // this one is empty since close
    }
    return *this;
}

std::optional<std::string> PositionSaverHandle::offer(PositionSave save) {
    if (!saves_) return std::string(kSaverClosedText);
    if (saves_->try_send(SaverJob{std::move(save)}) != SendOutcome::Sent) return std::string(kSaverBusyText);
    return std::nullopt;
}

std::optional<std::string> PositionSaverHandle::offer_history_view(VideoEntry entry) {
    if (!saves_) return std::string(kSaverClosedText);
    const SendOutcome sent = saves_->try_send(SaverJob{HistoryView{std::move(entry)}});
    if (sent == SendOutcome::Closed) return std::string(kSaverClosedText);
    if (sent == SendOutcome::Full) return std::string(kHistoryQueueFullText);
    return std::nullopt;
}

void PositionSaverHandle::wait_until_written() {
    if (!saves_) return;
    auto written = std::make_shared<std::promise<void>>();
    std::future<void> done = written->get_future();
    // A flush dropped unanswered (the saver could not open the library) breaks its promise, which ends the wait.
    if (!saves_->send(SaverJob{SaverFlush{std::move(written)}})) return;
    done.wait();
}

std::optional<Status> PositionSaverHandle::take_history_outcome() {
    if (!history_) return std::nullopt;
    return history_->try_receive();
}

std::optional<std::string> PositionSaverHandle::take_reply() {
    if (!replies_) return std::nullopt;
    return replies_->take();
}

void PositionSaverHandle::close() {
    if (saves_) saves_->close();
    saves_.reset();
    if (thread_.joinable()) {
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
