#include "platform/capped_pipe.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace brisquelle {
namespace {

// Read through a buffer of this size, so that the output takes only the room of what was read: a child that writes
// a few kilobytes leaves no megabytes of zeroed reserve behind in its thread's heap.
constexpr std::size_t kReadChunk = 64 * 1024;
constexpr int kLargePipe = 1 << 20;  // fewer wake-ups for large outputs; the system may refuse it

}  // namespace

CappedPipe::CappedPipe(UniqueFd pipe, std::size_t cap) : pipe_(std::move(pipe)), cap_(cap) {
    if (!pipe_.valid()) return;
    const int flags = ::fcntl(pipe_.get(), F_GETFL);
    if (flags >= 0) ::fcntl(pipe_.get(), F_SETFL, flags | O_NONBLOCK);
    ::fcntl(pipe_.get(), F_SETPIPE_SZ, kLargePipe);
}

void CappedPipe::read_ready() {
    char chunk[kReadChunk];
    while (pipe_.valid()) {
        const std::size_t want = std::min(cap_ + 1 - bytes_.size(), kReadChunk);
        const ssize_t got = ::read(pipe_.get(), chunk, want);
        if (got < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) return;
            failure_ = system_error(errno);
            pipe_.reset();
            return;
        }
        if (got == 0) {
            pipe_.reset();
            return;
        }
        bytes_.append(chunk, static_cast<std::size_t>(got));
        if (bytes_.size() > cap_) {
            failure_ = Error{"Réponse trop volumineuse", 0};
            pipe_.reset();
            return;
        }
    }
}

}  // namespace brisquelle
