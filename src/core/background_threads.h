#pragma once
// The short-lived threads of the application run (searches, extractions, watch suggestions), kept track of until
// they end.

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/result.h"
#include "platform/threads.h"
#include "tools/process/process_runner.h"

namespace brisquelle {

// UI thread. Threads the run starts and does not wait for while it runs: each is cancelled and joined when
// the run ends, so no child process and no use of process-wide state outlives the program.
class BackgroundThreads {
public:
    // The threads come from `spawn`, which tests replace to make creation fail.
    using Spawn = std::function<Result<ThreadHandle>(std::string, ThreadHandle::Body)>;
    explicit BackgroundThreads(Spawn spawn) : spawn_(std::move(spawn)) {}
    ~BackgroundThreads() { cancel_and_join(); }
    BackgroundThreads(const BackgroundThreads&) = delete;
    BackgroundThreads& operator=(const BackgroundThreads&) = delete;

    // Starts `body` as thread `name`; `cancel` is raised at the end of the run. Threads that already ended are
    // released first.
    [[nodiscard]] Status start(std::string name, SharedCancel cancel, std::function<void()> body);
    // Raises every cancel flag, then joins the threads in the order they were started.
    void cancel_and_join();
    std::size_t running() const;

private:
    struct Tracked {
        ThreadHandle thread;
        SharedCancel cancel;
        std::shared_ptr<std::atomic<bool>> done;
    };
    void release_ended();

    Spawn spawn_;
    std::vector<Tracked> threads_;
};

}  // namespace brisquelle
