#pragma once
// The shell of the request workers: one thread that takes jobs from a queue and answers on another. Its stop
// raises a cancel flag (which the job in progress hands to its child process) and ends every wait of the body;
// the handle then joins the thread and drops what is still queued both ways.

#include <atomic>
#include <cstddef>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>

#include "platform/channel.h"
#include "platform/result.h"
#include "platform/threads.h"

namespace brisquelle {

struct QueueWorkerShape {
    std::string thread_name;
    std::string_view start_label;  // a thread that cannot start fails with "label : system text"
    std::size_t job_capacity = 1;
    std::size_t output_capacity = std::numeric_limits<std::size_t>::max();  // unbounded
    std::size_t stack_size = kLargeThreadStack;
};

// Owns the thread and both queues. Releasing the handle, moving another over it, or stop() requests stop, joins,
// then drops the queues; an empty (default, moved-from or stopped) handle has a closed, empty pair of queues,
// shared by all empty handles of its type, so it refuses every job. The owner is one thread; the queues are
// thread-safe.
template <class Job, class Output>
class QueueWorker {
    struct State {
        State(std::size_t job_capacity, std::size_t output_capacity) : jobs(job_capacity), outputs(output_capacity) {}
        Channel<Job> jobs;
        Channel<Output> outputs;
        std::atomic<bool> cancel{false};
    };

public:
    // The body's side, on the worker thread.
    class Context {
    public:
        // Waits for the next job: nullopt once stop is requested (jobs still queued are left to be dropped), or
        // once the job queue is closed and empty.
        std::optional<Job> next_job() {
            std::optional<Job> job = state_.jobs.receive(stop_);
            if (stop_.stop_requested()) return std::nullopt;
            return job;
        }
        // Waits while the output queue is full; false (the output dropped) once it is closed or stop is requested.
        bool send(Output output) { return state_.outputs.send(std::move(output), stop_); }
        bool stop_requested() const { return stop_.stop_requested(); }
        // Raised by the stop before its request, for the child process that a job runs.
        const std::atomic<bool>& cancel() const { return state_.cancel; }
        // For the body's other waits.
        std::stop_token stop_token() const { return stop_; }
        Channel<Job>& jobs() { return state_.jobs; }

    private:
        friend class QueueWorker;
        Context(State& state, std::stop_token stop) : state_(state), stop_(std::move(stop)) {}
        State& state_;
        std::stop_token stop_;
    };
    using Body = std::function<void(Context&)>;

    // Starts `body` on a thread of its own. However the body ends, the job queue is then closed and emptied, so
    // that later jobs are refused at once.
    [[nodiscard]] static Result<QueueWorker> start(const QueueWorkerShape& shape, Body body) {
        auto state = std::make_unique<State>(shape.job_capacity, shape.output_capacity);
        // The thread may hold the state by address: the handle joins it before the state goes.
        Result<ThreadHandle> thread = ThreadHandle::spawn(
            shape.thread_name,
            [state = state.get(), body = std::move(body)](std::stop_token stop) {
                struct CloseOnExit {
                    Channel<Job>& jobs;
                    ~CloseOnExit() { jobs.close_and_discard(); }
                } close_on_exit{state->jobs};
                Context context(*state, std::move(stop));
                body(context);
            },
            shape.stack_size);
        if (!thread) return thread_start_error(shape.start_label, thread.error());
        QueueWorker worker;
        worker.state_ = std::move(state);
        worker.thread_ = std::move(thread).value();
        return worker;
    }

    QueueWorker() = default;
    QueueWorker(QueueWorker&&) noexcept = default;
    QueueWorker& operator=(QueueWorker&& other) noexcept {
        if (this != &other) {
            stop();
            state_ = std::move(other.state_);
            thread_ = std::move(other.thread_);
        }
        return *this;
    }
    QueueWorker(const QueueWorker&) = delete;
    QueueWorker& operator=(const QueueWorker&) = delete;
    ~QueueWorker() { stop(); }

    // False once empty.
    bool joinable() const { return state_ != nullptr; }
    Channel<Job>& jobs() { return state_ ? state_->jobs : closed().jobs; }
    Channel<Output>& outputs() { return state_ ? state_->outputs : closed().outputs; }

    // Raises the cancel flag, requests stop (which ends the body's waits), joins, then drops the queues; the handle
    // is then empty. Does nothing on an empty handle.
    void stop() {
        // Raised first, so that a body woken by the stop already sees it.
        if (state_) state_->cancel.store(true);
        thread_.request_stop();
        (void)thread_.join();  // a body that ended by an exception is joined all the same
        state_.reset();
    }

private:
    static State& closed() {
        struct Closed : State {
            Closed() : State(0, 0) {
                this->jobs.close();
                this->outputs.close();
            }
        };
        static Closed queues;
        return queues;
    }

    std::unique_ptr<State> state_;
    ThreadHandle thread_;
};

}  // namespace brisquelle
