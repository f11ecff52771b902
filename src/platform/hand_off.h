#pragma once
// What threads hand to each other through channels and mailboxes can be watched, process-wide: the UI installs an
// observer so that an item sent while its tick sleeps wakes it. The observer runs on the sending thread, after the
// item is in place, with no lock of the channel held; it must be quick and must not send. Thread-safe.

namespace brisquelle {

using HandOffObserver = void (*)();

// Replaces the observer (nullptr: none).
void set_hand_off_observer(HandOffObserver observer);

// Called by every channel and mailbox once an item was accepted.
void note_hand_off();

}  // namespace brisquelle
