#pragma once
// SIGTERM, SIGINT and SIGHUP (a logout, Ctrl+C, a closed terminal) as bytes on a pipe, for the event loop to
// read and answer with the program's own close. The handler only writes the signal's number; nothing else runs
// in it. A signal the program was started with ignored (nohup) stays ignored.

#include <csignal>
#include <memory>
#include <utility>
#include <vector>

#include "platform/files.h"
#include "platform/result.h"

namespace brisquelle {

// One at a time in the process. Installed by the thread that owns it; take() on that thread.
class TerminationSignals {
public:
    [[nodiscard]] static Result<std::unique_ptr<TerminationSignals>> install();
    // Puts back the dispositions it replaced.
    ~TerminationSignals();
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    // Readable once a signal came.
    int fd() const { return read_.get(); }
    // The signals that came since the last call, in order; never waits.
    std::vector<int> take();

private:
    TerminationSignals() = default;
    UniqueFd read_, write_;
    std::vector<std::pair<int, struct sigaction>> replaced_;
};

}  // namespace brisquelle
