#pragma once
// The library writer, off the UI thread: "playback-progress" takes resume positions, the history views of loaded
// videos and the window's writes (library/writes.h), in the order sent. Positions and views wait in a queue of
// 16 records; the window's writes are always taken. A write that meets another connection's lock is tried again
// until it is stored, or until the writer closes (LockPatience). The error texts of positions come back through a
// one-text reply slot, the outcome of each history view and of each window write through their own channels.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <variant>

#include "library/queries.h"
#include "library/writes.h"
#include "platform/channel.h"
#include "platform/mailbox.h"
#include "platform/threads.h"
#include "base/video_entry.h"

namespace brisquelle {

inline constexpr std::size_t kPositionSaveQueue = 16;
inline constexpr const char* kSaverClosedText = "Sauvegarde fermée";
inline constexpr const char* kSaverBusyText = "Position non enregistrée : stockage occupé.";
inline constexpr const char* kInvalidPositionText = "Position de lecture invalide";
// Why a history view did not reach the saver (after "Lecture active ; historique non enregistré : ").
inline constexpr const char* kHistoryQueueFullText = "stockage occupé";
// Why a window write did not reach the writer, which has ended.
inline constexpr const char* kWriterClosedText = "écritures de la bibliothèque arrêtées";

struct PositionSave {
    VideoEntry entry;  // the saver reads only the id
    double position = 0;
    double duration = 0;  // 0 when unknown
    bool ended = false;
};

// A video has started playing: its seen marks and its history row (record_history_view).
struct HistoryView {
    VideoEntry entry;
};

using SaverJob = std::variant<PositionSave, HistoryView, QueuedWrite>;
using PositionSaveQueue = Channel<SaverJob>;  // unbounded: the handle keeps positions and views to 16
using SaverReplySlot = Mailbox<std::string>;  // the oldest unread text wins
using HistoryOutcomes = Channel<Status>;      // one per history view, unbounded
using WriteOutcomes = Channel<WriteDone>;     // one per window write, unbounded

// UI thread. Releasing the handle, or moving another over it, closes it as close_position_saver does. An empty
// (default or moved-from) handle is closed.
class PositionSaverHandle {
public:
    PositionSaverHandle() = default;
    PositionSaverHandle(std::shared_ptr<PositionSaveQueue> saves, std::shared_ptr<SaverReplySlot> replies,
                        std::shared_ptr<HistoryOutcomes> history, std::shared_ptr<WriteOutcomes> writes,
                        ThreadHandle thread);
    PositionSaverHandle(PositionSaverHandle&&) noexcept = default;
    PositionSaverHandle& operator=(PositionSaverHandle&& other) noexcept;
    PositionSaverHandle(const PositionSaverHandle&) = delete;
    PositionSaverHandle& operator=(const PositionSaverHandle&) = delete;
    ~PositionSaverHandle() { close(); }

    // See offer_position_save, take_saver_reply and close_position_saver.
    std::optional<std::string> offer(PositionSave save);
    std::optional<std::string> take_reply();
    void close();
    // Never waits. Queues a history view behind the positions already queued; the reason it was dropped when it
    // could not be queued (kSaverClosedText, kHistoryQueueFullText).
    std::optional<std::string> offer_history_view(VideoEntry entry);
    // Never waits. The outcome of the oldest history view written and not yet taken.
    std::optional<Status> take_history_outcome();
    // Never waits. Queues a window write behind everything queued before it: its serial number, or why it was
    // refused (kWriterClosedText).
    Result<std::uint64_t> offer_write(LibraryWrite write);
    // Never waits. The outcome of the oldest window write carried out and not yet taken.
    std::optional<WriteDone> take_write_outcome();

    // Records waiting for the saver; 0 once closed.
    std::size_t queued() const { return saves_ ? saves_->size() : 0; }
    // Waits until the saver ends by itself (it cannot open the library), without asking it to stop.
    void wait_until_ended() { (void)thread_.join(); }

private:
    std::shared_ptr<PositionSaveQueue> saves_;
    std::shared_ptr<SaverReplySlot> replies_;
    std::shared_ptr<HistoryOutcomes> history_;
    std::shared_ptr<WriteOutcomes> writes_;
    ThreadHandle thread_;
    std::uint64_t last_serial_ = 0;
};

// What a valid record stores: ended or played past its duration is completed at position 0.
PlaybackProgress stored_progress(const PositionSave& save);

// One record, as the saver handles it: refused with kInvalidPositionText unless the id is a video id and both
// times are finite and not negative; written in one transaction only while history keeping is on and the video
// is in the history (otherwise nothing is written and nothing reported).
Status save_position(const LibraryConnection& db, const PositionSave& save);

// Starts "playback-progress" on the library file at `library_path`.
Result<PositionSaverHandle> start_position_saver(std::filesystem::path library_path);

// UI thread; never waits. Returns the status text to show when the record was dropped, nothing when queued.
std::optional<std::string> offer_position_save(PositionSaverHandle& saver, PositionSave save);

// UI thread; never waits. The oldest unread error text of the saver.
std::optional<std::string> take_saver_reply(PositionSaverHandle& saver);

// UI thread. Refuses further records, then waits until the queued ones are written (a write that a lock still
// refuses waits, with all the others, at most LockPatience::kCloseLockWait and is then given up: the trace says
// so) and the thread has ended. A second call does nothing.
void close_position_saver(PositionSaverHandle& saver);

// Body of "playback-progress": writes records until stop is requested and the queue is empty, or until it cannot
// open the library (the history views and window writes queued then get the open error as their outcome). Closes
// the queue when it ends.
void run_position_saver(const std::filesystem::path& library_path, PositionSaveQueue& saves,
                        SaverReplySlot& replies, HistoryOutcomes& history, WriteOutcomes& writes,
                        std::stop_token stop);

}  // namespace brisquelle
