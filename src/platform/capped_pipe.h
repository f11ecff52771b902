#pragma once
// One pipe of a child, read without blocking to its end or to one byte past its cap.

#include <cstddef>
#include <optional>
#include <string>

#include "platform/files.h"
#include "platform/result.h"

namespace brisquelle {

// The thread that runs the child.
class CappedPipe {
public:
    CappedPipe(UniqueFd pipe, std::size_t cap);

    // The descriptor to poll; -1 once the pipe is finished.
    int fd() const { return pipe_.get(); }
    bool finished() const { return !pipe_.valid(); }

    // Reads everything ready now. The pipe is closed at its end, at cap + 1 bytes (the child's further writes then
    // fail) or on a read error.
    void read_ready();

    // Stops reading what is left (an abandoned collection).
    void abandon() { pipe_.reset(); }

    // The failure of this pipe so far: "Réponse trop volumineuse" past the cap, or the read error's text.
    const std::optional<Error>& failure() const { return failure_; }
    std::string& bytes() { return bytes_; }

private:
    UniqueFd pipe_;
    std::size_t cap_;
    std::string bytes_;
    std::optional<Error> failure_;
};

}  // namespace brisquelle
