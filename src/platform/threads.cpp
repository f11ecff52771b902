/*
 * Gives threads a number and a name, kept in thread-local storage, and runs bodies on pthreads.
 * spawn() fills a shared State before the thread exists; thread_entry copies the identity out of
 * it, runs the body and records an escaped exception there. join() reads that record once the
 * thread has ended, then empties the handle.
 */
#include "platform/threads.h"

#include <atomic>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "platform/files.h"

namespace brisquelle {
namespace {

// Number 1 belongs to the main thread whether or not it ever asks; others count from 2 as they are created.
std::atomic<std::uint64_t> next_thread_number{2};

struct ThreadSlot {
    bool assigned = false;
    ThreadIdentity identity;
};
thread_local ThreadSlot this_thread;

// On Linux the thread id equals the process id only in the main thread.
bool is_main_thread() { return ::syscall(SYS_gettid) == ::getpid(); }

}  // namespace

const ThreadIdentity& current_thread_identity() {
    if (!this_thread.assigned) {
        this_thread.assigned = true;
        if (is_main_thread()) {
            this_thread.identity = {1, "main"};
        } else {
            this_thread.identity = {next_thread_number.fetch_add(1), "unnamed"};
        }
    }
    return this_thread.identity;
}

std::string kernel_thread_name(const std::string& name) {
    // When the first dropped byte continues a character, the cut moves back to that character's
    // start. With a two-byte character at bytes 14 and 15 of a 16-byte name, length goes from 15
    // to 14.
    std::size_t length = std::min<std::size_t>(name.size(), 15);
    // Do not cut a multi-byte character in two.
    while (length > 0 && length < name.size() && (static_cast<unsigned char>(name[length]) & 0xC0) == 0x80) --length;
    return name.substr(0, length);
}

Error thread_start_error(std::string_view label, const Error& cause) {
    std::string message(label);
    message += " : ";
    message += cause.message;
    return Error{std::move(message), cause.code};
}

void name_current_thread(std::string name) {
    // Assigns the number first; otherwise the next lookup would find the slot unassigned and
    // replace the name with "unnamed".
    current_thread_identity();
    ::pthread_setname_np(::pthread_self(), kernel_thread_name(name).c_str());
    this_thread.identity.name = std::move(name);
}

struct ThreadHandle::State {
    pthread_t thread{};
    std::stop_source stop;
    Body body;
    std::uint64_t number = 0;
    std::string name;
    std::atomic<bool> failed{false};
    bool joined = false;
};

namespace {

void* thread_entry(void* raw) {
    // Takes over the heap-allocated share made by spawn() and frees it on exit.
    const std::unique_ptr<std::shared_ptr<ThreadHandle::State>> share(static_cast<std::shared_ptr<ThreadHandle::State>*>(raw));
    ThreadHandle::State* state = share->get();
    // Marked assigned, so that a lookup in the body keeps the number given by spawn() and draws no
    // second one.
    this_thread.assigned = true;
    this_thread.identity = {state->number, state->name};
    ::pthread_setname_np(::pthread_self(), kernel_thread_name(state->name).c_str());
    try {
        state->body(state->stop.get_token());
    } catch (...) {
        state->failed = true;
    }
    return nullptr;
}

}  // namespace

Result<ThreadHandle> ThreadHandle::spawn(std::string name, Body body, std::size_t stack_size) {
    auto state = std::make_shared<State>();
    state->body = std::move(body);
    state->name = std::move(name);
    // Drawn before the thread is created, so a failed start leaves a gap in the numbers.
    state->number = next_thread_number.fetch_add(1);

    pthread_attr_t attributes;
    ::pthread_attr_init(&attributes);
    if (stack_size != 0) ::pthread_attr_setstacksize(&attributes, stack_size);
    auto* thread_share = new std::shared_ptr<State>(state);
    const int rc = ::pthread_create(&state->thread, &attributes, &thread_entry, thread_share);
    ::pthread_attr_destroy(&attributes);
    // pthread_create returns its error instead of setting errno. No thread took over the share in
    // that case, so it is deleted here.
    if (rc != 0) {
        delete thread_share;
        return system_error(rc);
    }

    ThreadHandle handle;
    handle.state_ = std::move(state);
    return handle;
}

ThreadHandle& ThreadHandle::operator=(ThreadHandle&& other) noexcept {
    if (this != &other) {
        if (state_) {
            request_stop();
            join();
        }
        state_ = std::move(other.state_);
    }
    return *this;
}

ThreadHandle::~ThreadHandle() {
    if (state_) {
        request_stop();
        join();
    }
}

void ThreadHandle::request_stop() {
    if (state_) state_->stop.request_stop();
}

// The result is reported once: the state is dropped here, so a second call returns true even after
// a failed body, and thread_number() gives 0.
bool ThreadHandle::join() {
    if (!state_) return true;
    if (!state_->joined) {
        ::pthread_join(state_->thread, nullptr);
        state_->joined = true;
    }
    const bool ok = !state_->failed;
    state_.reset();
    return ok;
}

std::uint64_t ThreadHandle::thread_number() const { return state_ ? state_->number : 0; }

}  // namespace brisquelle
