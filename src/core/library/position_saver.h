#pragma once
// Resume positions written off the UI thread by "playback-progress", through a queue of 16 records; its error
// texts come back through a reply queue of one.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

#include "core/library/bounded_channel.h"
#include "core/library/queries.h"
#include "platform/threads.h"
#include "base/video_entry.h"

namespace brisquelle {

inline constexpr std::size_t kPositionSaveQueue = 16;
inline constexpr const char* kSaverClosedText = "Sauvegarde fermée";
inline constexpr const char* kSaverBusyText = "Position non enregistrée : stockage occupé.";
inline constexpr const char* kInvalidPositionText = "Position de lecture invalide";

struct PositionSave {
    VideoEntry entry;  // the saver reads only the id
    double position = 0;
    double duration = 0;  // 0 when unknown
    bool ended = false;
};

// UI thread. The thread is declared first so that the sending end goes first on release: the saver then writes
// what is queued and leaves its loop before the join.
struct PositionSaverHandle {
    std::optional<ThreadHandle> thread;
    std::optional<ChannelSender<PositionSave>> saves;
    std::optional<ChannelReceiver<std::string>> replies;  // capacity 1; the UI tick takes at most one per tick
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

// UI thread. Drops the sending end, then waits until the queued records are written and the thread has ended.
// A second call does nothing.
void close_position_saver(PositionSaverHandle& saver);

// Body of "playback-progress".
void run_position_saver(const std::filesystem::path& library_path, ChannelReceiver<PositionSave> saves,
                        ChannelSender<std::string> replies);

}  // namespace brisquelle
