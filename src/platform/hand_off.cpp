/*
 * Keeps one process-wide observer in an atomic pointer, loaded once per call so that a concurrent
 * reset to null cannot fall between test and call.
 */
#include "platform/hand_off.h"

#include <atomic>

namespace brisquelle {
namespace {
std::atomic<HandOffObserver> observer{nullptr};
}  // namespace

void set_hand_off_observer(HandOffObserver replacement) { observer.store(replacement); }

void note_hand_off() {
    if (HandOffObserver current = observer.load(std::memory_order_acquire)) current();
}

}  // namespace brisquelle
