// The request workers' shell: its stop ends each wait of the body and raises the cancel flag first, release and
// move stop and join, a body that ends closes its job queue, and an empty handle refuses every job.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "fixtures/bounded_call.h"
#include "platform/queue_worker.h"

namespace {

using brisquelle::QueueWorker;
using brisquelle::SendOutcome;
using brisquelle::testing::finish_within;
using Worker = QueueWorker<int, int>;

// Guards against a hang only: nothing here is timed.
constexpr std::chrono::seconds kHangGuard{120};

// Unwraps the Result so that a test holds a running worker directly. The streamed error() is
// evaluated only when the expectation fails. With the default capacity of one, a single unread
// answer fills the output queue.
Worker start(Worker::Body body, std::size_t output_capacity = 1) {
    brisquelle::Result<Worker> started = Worker::start(
        {.thread_name = "queue-worker", .start_label = "Test", .output_capacity = output_capacity},
        std::move(body));
    EXPECT_TRUE(started.ok()) << started.error().message;
    return std::move(started).value();
}

// Answers each job with twice its value; records how it ended.
struct Doubler {
    // A count rather than a flag, so that a test can tell a body still running (0) from one that
    // ended exactly once (1).
    std::atomic<int> ended{0};
    std::atomic<bool> cancelled_at_end{false};
    // The body keeps a pointer to this object, so a Doubler must be declared before its worker: it
    // is then destroyed after the worker has been joined.
    Worker::Body body() {
        return [this](Worker::Context& worker) {
            while (std::optional<int> job = worker.next_job()) {
                // A refused send ends the loop just as a missing job does, so both ways out record
                // how the body ended.
                if (!worker.send(*job * 2)) break;
            }
            // Stored before the count goes up: whoever reads `ended` as 1 also reads the final
            // value of this flag.
            cancelled_at_end = worker.cancel().load();
            ++ended;
        };
    }
};

// Takes one answer. The fallback of -1 matches none of the answers the tests expect, so a closed
// queue also fails the caller's comparison.
int answer(Worker& worker) {
    std::optional<int> output;
    finish_within(kHangGuard, "waiting for an answer", [&] { output = worker.outputs().receive(); });
    EXPECT_TRUE(output.has_value());
    return output.value_or(-1);
}

void wait_until(const std::atomic<bool>& flag, const char* what) {
    finish_within(kHangGuard, what, [&] {
        while (!flag.load()) std::this_thread::yield();
    });
}

TEST(QueueWorker, StopWhileWaitingForAJobEndsTheBodyWithTheCancelFlagRaised) {
    Doubler doubler;
    Worker worker = start(doubler.body());
    // 21 comes back as 42. Reading that answer proves the body got past its send, so the stop
    // below meets it on its way back to next_job().
    ASSERT_EQ(worker.jobs().try_send(21), SendOutcome::Sent);
    EXPECT_EQ(answer(worker), 42);
    // The body is now waiting on its empty job queue.
    finish_within(kHangGuard, "stopping a worker waiting for a job", [&] { worker.stop(); });
    // No polling is needed: stop() joins, so the body has finished writing by now.
    EXPECT_EQ(doubler.ended.load(), 1);
    EXPECT_TRUE(doubler.cancelled_at_end);
    EXPECT_FALSE(worker.joinable());
    EXPECT_EQ(worker.jobs().try_send(1), SendOutcome::Closed);
}

TEST(QueueWorker, StopWhileASendWaitsOnAFullOutputQueueRefusesTheSend) {
    // The body captures these flags by reference, so they stand before the worker and outlive its
    // thread.
    std::atomic<bool> second_send{false};
    std::atomic<bool> refused{false};
    std::atomic<bool> cancelled{false};
    Worker worker = start([&](Worker::Context& context) {
        EXPECT_TRUE(context.send(1));  // fills the queue of one, which nobody reads
        // Raised just before the call, so the stop may come while the send waits or a moment
        // earlier; the send must be refused either way.
        second_send = true;
        refused = !context.send(2);
        cancelled = context.cancel().load();
    });
    // Without this wait the stop could overtake the first send, which the body expects to succeed.
    wait_until(second_send, "the worker's second send");
    finish_within(kHangGuard, "stopping a worker whose send waits", [&] { worker.stop(); });
    EXPECT_TRUE(refused);
    EXPECT_TRUE(cancelled);
}

TEST(QueueWorker, ReleaseAndMoveStopAndJoinTheWorkerTheyReplace) {
    Doubler released;
    // The worker lives only inside the lambda, so its destructor runs within the guarded call and
    // a hang there is caught.
    finish_within(kHangGuard, "releasing a worker", [&] { Worker worker = start(released.body()); });
    EXPECT_EQ(released.ended.load(), 1);  // joined before the release returned

    Doubler replaced, kept;
    Worker worker = start(replaced.body());
    Worker other = start(kept.body());
    // The assignment has to end the thread that `worker` held before taking over the one from
    // `other`; `replaced` and `kept` tell the two bodies apart.
    finish_within(kHangGuard, "moving a worker over a running one", [&] { worker = std::move(other); });
    EXPECT_EQ(replaced.ended.load(), 1);
    EXPECT_TRUE(replaced.cancelled_at_end);
    EXPECT_FALSE(other.joinable());

    Worker moved(std::move(worker));  // the thread moves with its queues and keeps running
    EXPECT_FALSE(worker.joinable());
    ASSERT_EQ(moved.jobs().try_send(4), SendOutcome::Sent);
    EXPECT_EQ(answer(moved), 8);
    // Still 0 after two moves: handing a thread from handle to handle must not stop it.
    EXPECT_EQ(kept.ended.load(), 0);
    finish_within(kHangGuard, "releasing a moved worker", [&] { moved = Worker(); });
    EXPECT_EQ(kept.ended.load(), 1);
}

TEST(QueueWorker, ABodyThatEndsByItselfClosesItsJobQueue) {
    // One body returns and the other throws, both after sending 7, so the same checks cover both
    // endings.
    const Worker::Body bodies[] = {
        [](Worker::Context& context) { (void)context.send(7); },
        [](Worker::Context& context) {
            (void)context.send(7);
            throw std::runtime_error("fin");
        },
    };
    for (const Worker::Body& body : bodies) {
        Worker worker = start(body);
        EXPECT_EQ(answer(worker), 7);
        // The answer can be read before the body has finished, so the closing is polled rather
        // than checked once.
        finish_within(kHangGuard, "the job queue's closing", [&] {
            while (!worker.jobs().closed()) std::this_thread::yield();
        });
        EXPECT_EQ(worker.jobs().try_send(1), SendOutcome::Closed);
    }
}

TEST(QueueWorker, AnEmptyHandleRefusesEveryJob) {
    Doubler doubler;
    Worker running = start(doubler.body());
    Worker taken(std::move(running));
    Worker stopped = start(doubler.body());
    stopped.stop();
    // Three kinds of empty handle go through the same checks: moved from, stopped, and
    // default-constructed. The last is made anew in each round.
    for (Worker* empty : {&running, &stopped}) {
        Worker fresh;
        for (Worker* handle : {empty, &fresh}) {
            EXPECT_FALSE(handle->joinable());
            EXPECT_EQ(handle->jobs().try_send(1), SendOutcome::Closed);
            EXPECT_FALSE(handle->jobs().send(1));  // returns at once
            EXPECT_EQ(handle->outputs().try_receive(), std::nullopt);
            EXPECT_EQ(handle->outputs().receive(), std::nullopt);
            handle->stop();  // does nothing
        }
    }
    // The calls on the emptied `running` must not have touched the thread that moved out of it: 3
    // still comes back as 6.
    ASSERT_EQ(taken.jobs().try_send(3), SendOutcome::Sent);
    EXPECT_EQ(answer(taken), 6);
}

}  // namespace
