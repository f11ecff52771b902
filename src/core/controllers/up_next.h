#pragma once
// The watch page's suggestions and up-next list. Opening another video starts a new list: the rows that followed
// it where it was chosen lead, then a "watch-suggestions" search fills it up to 24 playable entries. UI thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/video_entry.h"
#include "platform/channel.h"
#include "platform/result.h"
#include "tools/process/process_runner.h"

namespace brisquelle {

struct RunContext;

inline constexpr std::uint64_t kSuggestionsCount = 16;
inline constexpr std::size_t kSuggestionsQueryCharacters = 120;

// One job of "watch-suggestions": the list for a query, or an error text.
using SuggestionsJob = std::function<Result<std::vector<VideoEntry>>(const std::string&, std::uint64_t,
                                                                     const CancelFlag*)>;

struct WatchSuggestionsResult {
    std::uint64_t job = 0;
    Result<std::vector<VideoEntry>> result = Error{};
};

// UI thread. The watch page's suggestions and up-next list.
struct SuggestionsState {
    SuggestionsJob job;
    SharedCancel cancel = std::make_shared<CancelFlag>(false);
    std::uint64_t job_number = 0;
    std::optional<std::string> video_id;  // of the last job
    std::vector<VideoEntry> up_next;      // at most 24
};

class UpNext {
public:
    UpNext(const RunContext& run, SuggestionsJob job);

    // The rows that lead the up-next list of the next video opened.
    void queue(std::vector<VideoEntry> entries) { queue_ = std::move(entries); }
    // A video opens: unless the list is already that video's, a new list begins with the queued rows and its
    // search starts.
    void video_opening(const VideoEntry& entry);
    // Takes row `index` out of the list to be played; the rows after it lead the next list. Nothing for a row
    // that is not there.
    std::optional<VideoEntry> take(int index);
    // The tick: the answer of the last search, if it came.
    void tick();
    // Shutdown: the lists and the search are forgotten.
    void forget();

    const SuggestionsState& state() const { return state_; }
    const std::vector<VideoEntry>& queued() const { return queue_; }

private:
    void show(const std::vector<VideoEntry>& entries);

    const RunContext& run_;
    SuggestionsState state_;
    std::vector<VideoEntry> queue_;
    std::shared_ptr<Channel<WatchSuggestionsResult>> results_ = std::make_shared<Channel<WatchSuggestionsResult>>();
};

}  // namespace brisquelle
