#include "platform/capped_pipe.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace brisquelle {
namespace {

constexpr std::size_t kReadChunk = 1 << 20;
constexpr int kLargePipe = 1 << 20;  // fewer wake-ups for large outputs; the system may refuse it

}  // namespace

CappedPipe::CappedPipe(UniqueFd pipe, std::size_t cap) : pipe_(std::move(pipe)), cap_(cap) {
    if (!pipe_.valid()) return;
    const int flags = ::fcntl(pipe_.get(), F_GETFL);
    if (flags >= 0) ::fcntl(pipe_.get(), F_SETFL, flags | O_NONBLOCK);
    ::fcntl(pipe_.get(), F_SETPIPE_SZ, kLargePipe);
}

void CappedPipe::read_ready() {
    while (pipe_.valid()) {
        const std::size_t room = cap_ + 1 - bytes_.size();
        const std::size_t want = std::min(room, kReadChunk);
        const std::size_t old_size = bytes_.size();
        if (bytes_.capacity() < old_size + want) {
            bytes_.reserve(std::min(std::max(bytes_.capacity() * 4, old_size + want), cap_ + 1));
        }
        bytes_.resize(old_size + want);
        const ssize_t got = ::read(pipe_.get(), bytes_.data() + old_size, want);
        const int read_errno = errno;
        bytes_.resize(old_size + static_cast<std::size_t>(std::max<ssize_t>(got, 0)));
        if (got < 0) {
            if (read_errno == EINTR) continue;
            if (read_errno == EAGAIN || read_errno == EWOULDBLOCK) return;
            failure_ = system_error(read_errno);
            pipe_.reset();
            return;
        }
        if (got == 0) {
            pipe_.reset();
            return;
        }
        if (bytes_.size() > cap_) {
            failure_ = Error{"Réponse trop volumineuse", 0};
            pipe_.reset();
            return;
        }
    }
}

}  // namespace brisquelle
