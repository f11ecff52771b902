#pragma once
// The UI tick's pace. The tick runs every 16 ms while anything happens and for eight ticks after (a result that
// takes several ticks to apply is finished by then), then once a second until the next change, so that an idle
// window costs nothing but the schedules that count in seconds. A change is a property change of the main window
// (a callback's handler that does anything changes one or sends a request), an item that one thread hands to
// another (through a channel or a mailbox), or a caller that keeps the tick busy. What a worker hands over makes
// the next tick run at once.

#include <QObject>

#include <chrono>
#include <functional>

namespace brisquelle {

// UI thread.
class TickPace {
public:
    static constexpr std::chrono::milliseconds kActive{16};
    static constexpr std::chrono::milliseconds kIdle{1000};
    static constexpr int kQuietTicks = 8;

    void note_activity() { quiet_ticks_ = 0; }
    // After a tick: the interval until the next one. `busy` counts as a change.
    std::chrono::milliseconds after_tick(bool busy) {
        if (busy) quiet_ticks_ = 0;
        else if (quiet_ticks_ < kQuietTicks) ++quiet_ticks_;
        return quiet_ticks_ < kQuietTicks ? kActive : kIdle;
    }

private:
    int quiet_ticks_ = 0;
};

// Calls `on_change` on the UI thread for every property notification of `source` and, through the event loop's
// proxy, once for any number of hand-offs between threads made since the last call; `on_worker_hand_off` instead
// when one of them came from a worker thread. One at a time; released before `source`. UI thread.
class ChangeWatch : public QObject {
    Q_OBJECT
public:
    ChangeWatch(QObject& source, std::function<void()> on_change, std::function<void()> on_worker_hand_off);
    ~ChangeWatch() override;

    void handed_off(bool from_worker_thread);

public slots:
    void seen();

private:
    std::function<void()> on_change_;
    std::function<void()> on_worker_hand_off_;
};

}  // namespace brisquelle
