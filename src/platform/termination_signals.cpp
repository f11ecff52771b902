/*
 * Turns signals into bytes on a non-blocking pipe. install() publishes the write end in a
 * process-wide atomic before it sets the handlers; take() then drains the read end on the owner's
 * thread. The destructor undoes this in reverse.
 */
#include "platform/termination_signals.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace brisquelle {
namespace {

constexpr std::array kSignals = {SIGTERM, SIGINT, SIGHUP};

std::atomic<int> signal_pipe{-1};

void note_signal(int signal_number) {
    // write() may change errno under the code that the signal interrupted, so it is put back on
    // the way out.
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signal_number);
    // A full pipe already holds a request to close.
    (void)!::write(signal_pipe.load(std::memory_order_relaxed), &byte, 1);
    errno = saved;
}

}  // namespace

Result<std::unique_ptr<TerminationSignals>> TerminationSignals::install() {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return system_error(errno);
    std::unique_ptr<TerminationSignals> signals(new TerminationSignals());
    signals->read_ = UniqueFd(ends[0]);
    signals->write_ = UniqueFd(ends[1]);
    signal_pipe.store(ends[1]);
    for (const int signal_number : kSignals) {
        struct sigaction current {};
        // On a failure here the destructor of signals restores the handlers replaced so far.
        if (::sigaction(signal_number, nullptr, &current) != 0) return system_error(errno);
        // Skipped signals are not in replaced_ either, so the destructor leaves them alone.
        if (current.sa_handler == SIG_IGN) continue;
        struct sigaction noted {};
        noted.sa_handler = note_signal;
        noted.sa_flags = SA_RESTART;
        sigemptyset(&noted.sa_mask);
        if (::sigaction(signal_number, &noted, nullptr) != 0) return system_error(errno);
        signals->replaced_.emplace_back(signal_number, current);
    }
    return signals;
}

TerminationSignals::~TerminationSignals() {
    for (const auto& [signal_number, previous] : replaced_) ::sigaction(signal_number, &previous, nullptr);
    signal_pipe.store(-1);
}

std::vector<int> TerminationSignals::take() {
    std::vector<int> taken;
    unsigned char bytes[64];
    ssize_t got = 0;
    // An empty pipe fails with EAGAIN and ends the loop. On EINTR got is -1, so the inner loop
    // copies nothing and the read is retried.
    while ((got = ::read(read_.get(), bytes, sizeof bytes)) > 0 || (got < 0 && errno == EINTR)) {
        for (ssize_t i = 0; i < got; ++i) taken.push_back(bytes[i]);
    }
    return taken;
}

}  // namespace brisquelle
