#pragma once
// Program threads: a registry of full names and numbers (the main thread is 1, then creation order), and a
// handle that owns one thread and stops and joins it when released.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace brisquelle {

struct ThreadIdentity {
    std::uint64_t number = 0;
    std::string name;  // full name; the kernel sees at most its first 15 bytes
};

// The calling thread's identity. A thread the program did not start takes the next number on its first call
// and the name "unnamed"; the main thread is number 1 and reads "main" unless it was named.
const ThreadIdentity& current_thread_identity();

// Names the calling thread (registry and kernel); used by threads the program did not start through ThreadHandle.
void name_current_thread(std::string name);

// The first 15 bytes of a name, cut at a UTF-8 character boundary, as the kernel keeps it.
std::string kernel_thread_name(const std::string& name);

inline constexpr std::size_t kLargeThreadStack = 2u << 20;  // 2 MiB

// The failure of a long-lived thread that could not be started, as the start-up reports it: its label, " : " and
// the system's text.
Error thread_start_error(std::string_view label, const Error& cause);

// Owns one thread. Releasing the handle, or moving another over it, requests stop through the body's stop token
// and then joins; the body's stop token is the one way to end it from outside. Not thread-safe: one owner.
class ThreadHandle {
public:
    using Body = std::function<void(std::stop_token)>;

    // Starts `body` on a new thread named `name`; stack_size 0 keeps the system default. Exceptions that
    // escape the body are caught and end the thread.
    static Result<ThreadHandle> spawn(std::string name, Body body, std::size_t stack_size = 0);

    ThreadHandle() = default;
    ThreadHandle(ThreadHandle&&) noexcept = default;
    ThreadHandle& operator=(ThreadHandle&& other) noexcept;
    ThreadHandle(const ThreadHandle&) = delete;
    ThreadHandle& operator=(const ThreadHandle&) = delete;
    ~ThreadHandle();

    bool joinable() const { return state_ != nullptr; }
    void request_stop();
    // Waits for the thread to end. Returns false when the body ended by an exception.
    bool join();
    std::uint64_t thread_number() const;

    struct State;  // shared with the running thread

private:
    std::shared_ptr<State> state_;  // one share here, one held by the running thread
};

}  // namespace brisquelle
