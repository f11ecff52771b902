/*
 * Answers libmpv's entry points from one mutex-guarded state. A test sets properties, statuses and
 * hooks, hands the table from binding() to the code under test, then reads what the calls
 * recorded. Event reads report changed observed properties first, then the events queued by the
 * push functions. Hooks and callbacks are copied under the lock and called after it is released,
 * so they may use the state themselves. reset() leaves the counts of live cores and contexts
 * alone, so a test compares them with an earlier reading or waits for them to settle.
 */
#include "fake_libmpv.h"

#include <chrono>
#include <cstring>
#include <thread>

namespace fake_mpv {
namespace {

// Non-null markers that are never dereferenced here. Each create call returns the same one, so
// cores are told apart only by their number.
mpv_handle* const kHandle = reinterpret_cast<mpv_handle*>(0x1000);
mpv_render_context* const kContext = reinterpret_cast<mpv_render_context*>(0x2000);
mpv_event none_event{};

mpv_handle* create() {
    std::lock_guard lock(state().mutex);
    ++state().cores_alive;
    return kHandle;
}
int initialize(mpv_handle*) { return 0; }
int set_option_string(mpv_handle*, const char* name, const char* value) {
    std::lock_guard lock(state().mutex);
    auto refused = state().refused_options.find(name);
    // A refused option returns its status and is not recorded, so `options` lists accepted ones
    // only.
    if (refused != state().refused_options.end()) return refused->second;
    state().options.emplace_back(name, value);
    return 0;
}
// Reads the data as a node array of strings whatever format is passed. The values "a" and "b" are
// recorded as "[a,b]", an empty list as "[]".
int set_option(mpv_handle*, const char* name, mpv_format, void* data) {
    auto* node = static_cast<mpv_node*>(data);
    std::string joined = "[";
    for (int i = 0; i < node->u.list->num; ++i) joined += (i ? "," : "") + std::string(node->u.list->values[i].u.string);
    std::lock_guard lock(state().mutex);
    state().options.emplace_back(name, joined + "]");
    return 0;
}
int command_async(mpv_handle*, std::uint64_t reply_id, const char** args) {
    std::vector<std::string> words;
    // The argument array ends with a null pointer. The words are copied because the caller's
    // strings need not outlive the call.
    for (; *args != nullptr; ++args) words.emplace_back(*args);
    std::lock_guard lock(state().mutex);
    // Both lists grow under one lock, so the same index finds a command and its reply id. A
    // command is recorded even when command_status reports a failure.
    state().commands.push_back(words);
    state().command_reply_ids.push_back(reply_id);
    return state().command_status;
}
int get_property(mpv_handle*, const char* name, mpv_format format, void* data) {
    std::lock_guard lock(state().mutex);
    // Counts each read, including those answered as unavailable.
    ++state().property_reads;
    if (format == MPV_FORMAT_DOUBLE) {
        auto it = state().doubles.find(name);
        if (it == state().doubles.end()) return MPV_ERROR_PROPERTY_UNAVAILABLE;
        *static_cast<double*>(data) = it->second;
        return 0;
    }
    if (format == MPV_FORMAT_FLAG) {
        auto it = state().flags.find(name);
        if (it == state().flags.end()) return MPV_ERROR_PROPERTY_UNAVAILABLE;
        *static_cast<int*>(data) = it->second;
        return 0;
    }
    if (format == MPV_FORMAT_STRING) {
        auto it = state().strings.find(name);
        if (it == state().strings.end()) return MPV_ERROR_PROPERTY_UNAVAILABLE;
        *static_cast<char**>(data) = strdup(it->second.c_str());
        return 0;
    }
    return MPV_ERROR_PROPERTY_UNAVAILABLE;
}
int observe_property(mpv_handle*, std::uint64_t reply_id, const char* name, mpv_format format) {
    std::lock_guard lock(state().mutex);
    // `announced` starts empty, which differs even from the "" of an unavailable property, so the
    // next event read announces it in either case.
    state().observed.push_back(State::Observation{reply_id, name, format, std::nullopt});
    return 0;
}

// The current value of an observed property as text ("" when unavailable), and where an event can point to it.
struct Current {
    // The prefix letter keeps an available empty string ("s") apart from an unavailable property
    // (""). A flag of 1 reads "f1", a double of 1.5 "d1.500000".
    std::string text;
    bool available = false;
    double number = 0;
    int flag = 0;
    std::string string;
};
Current current_value(const State::Observation& o) {  // with the state lock held
    Current c;
    if (o.format == MPV_FORMAT_DOUBLE) {
        if (auto it = state().doubles.find(o.name); it != state().doubles.end()) {
            c = {"d" + std::to_string(it->second), true, it->second};
        }
    } else if (o.format == MPV_FORMAT_FLAG) {
        if (auto it = state().flags.find(o.name); it != state().flags.end()) {
            c = {"f" + std::to_string(it->second), true, 0, it->second};
        }
    } else if (o.format == MPV_FORMAT_STRING) {
        if (auto it = state().strings.find(o.name); it != state().strings.end()) {
            c = {"s" + it->second, true, 0, 0, it->second};
        }
    }
    return c;
}

// Never blocks: the timeout is ignored, and with nothing to report it returns the none event. The
// returned event lives in thread-local storage and holds until the same thread's next call.
mpv_event* wait_event(mpv_handle*, double) {
    static thread_local mpv_event current;
    static thread_local mpv_event_property change;
    static thread_local Current value;
    static thread_local char* text = nullptr;
    std::lock_guard lock(state().mutex);
    ++state().event_reads;
    // One change per call, in the order of observation. With two changed properties and one queued
    // event, three calls return those and the fourth returns none.
    for (auto& o : state().observed) {
        Current now = current_value(o);
        if (o.announced == now.text) continue;
        // Marked before returning, so the same value is not announced again on the next call.
        o.announced = now.text;
        value = std::move(now);
        change = mpv_event_property{};
        change.name = o.name.c_str();
        change.format = value.available ? o.format : MPV_FORMAT_NONE;
        // For a string, libmpv's event data points to a char*, not to the characters, so that
        // pointer needs storage that outlasts this call.
        text = value.string.data();
        change.data = !value.available                    ? nullptr
                      : o.format == MPV_FORMAT_DOUBLE ? static_cast<void*>(&value.number)
                      : o.format == MPV_FORMAT_FLAG   ? static_cast<void*>(&value.flag)
                                                        : static_cast<void*>(&text);
        current = mpv_event{};
        current.event_id = MPV_EVENT_PROPERTY_CHANGE;
        current.reply_userdata = o.reply_id;
        current.data = &change;
        return &current;
    }
    if (state().events.empty()) return &none_event;
    // Copied out before the pop, which destroys the queue's element.
    current = state().events.front();
    state().events.pop_front();
    return &current;
}
void set_wakeup_callback(mpv_handle*, void (*fn)(void*), void* context) {
    std::lock_guard lock(state().mutex);
    state().wakeup = fn;
    state().wakeup_context = context;
}
// Must be called without the state lock: it takes that lock itself, and std::mutex is not
// recursive.
void wake_up() {
    void (*fn)(void*);
    void* context;
    {
        std::lock_guard lock(state().mutex);
        fn = state().wakeup;
        context = state().wakeup_context;
    }
    if (fn) fn(context);
}
void terminate_destroy(mpv_handle*) {
    std::function<void()> hook;
    {
        std::lock_guard lock(state().mutex);
        hook = state().on_terminate;
    }
    if (hook) hook();
    // The count drops only after the hook has returned, so a test waiting for the core to go
    // cannot get ahead of the hook.
    std::lock_guard lock(state().mutex);
    --state().cores_alive;
}
int render_context_create(mpv_render_context** out, mpv_handle*, mpv_render_param*) {
    std::lock_guard lock(state().mutex);
    ++state().contexts_alive;
    *out = kContext;
    return 0;
}
int render_context_render(mpv_render_context*, mpv_render_param* params) {
    int* size = nullptr;
    std::uint8_t* pixels = nullptr;
    // The list ends at the INVALID entry. A size entry is required, as it is read unconditionally
    // below; the pixel pointer is only passed on to the hook.
    for (; params->type != MPV_RENDER_PARAM_INVALID; ++params) {
        if (params->type == MPV_RENDER_PARAM_SW_SIZE) size = static_cast<int*>(params->data);
        if (params->type == MPV_RENDER_PARAM_SW_POINTER) pixels = static_cast<std::uint8_t*>(params->data);
    }
    std::function<int(int, int, std::uint8_t*)> on_render;
    {
        std::lock_guard lock(state().mutex);
        state().render_sizes.emplace_back(size[0], size[1]);
        on_render = state().on_render;
    }
    // Without a hook the render succeeds and leaves the pixels untouched.
    return on_render ? on_render(size[0], size[1], pixels) : 0;
}
std::uint64_t render_context_update(mpv_render_context*) {
    std::lock_guard lock(state().mutex);
    // Reading does not clear the flags: the answer stays the same until a test changes it.
    return state().update_flags;
}
void set_update_callback(mpv_render_context*, mpv_render_update_fn fn, void* context) {
    std::lock_guard lock(state().mutex);
    state().callback = fn;
    state().callback_context = context;
}
void render_context_free(mpv_render_context*) {
    std::lock_guard lock(state().mutex);
    --state().contexts_alive;
}
const char* error_string(int status) { return status == -5 ? "option not found" : "fake error"; }
void free_memory(void* p) { std::free(p); }
unsigned long api_version() { return MPV_MAKE_VERSION(2, 0); }

}  // namespace

State& state() {
    // Built on first use, which C++ makes safe when several threads arrive at once.
    static State s;
    return s;
}

void reset() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.options.clear();
    s.refused_options.clear();
    s.commands.clear();
    s.command_reply_ids.clear();
    s.command_status = 0;
    s.events.clear();
    // Goes together with the events, whose data pointers lead into this storage.
    s.end_files.clear();
    s.doubles.clear();
    s.flags.clear();
    s.strings.clear();
    s.property_reads = 0;
    s.event_reads = 0;
    s.observed.clear();
    s.update_flags = MPV_RENDER_UPDATE_FRAME;
    s.on_render = nullptr;
    s.render_sizes.clear();
    s.on_terminate = nullptr;
    s.callback = nullptr;
    s.callback_context = nullptr;
    // Forgotten so that a push in the next test cannot call into a client of the previous one.
    s.wakeup = nullptr;
    s.wakeup_context = nullptr;
}

bool wait_for_cores_alive(int count) {
    // No drop takes this long unless the code under test hangs.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        {
            // Held for the comparison only; a lock kept through the sleep would block the thread
            // that is to lower the count.
            std::lock_guard lock(state().mutex);
            if (state().cores_alive == count) return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

// Each call makes a new table, but all tables share the one state.
brisquelle::LibMpvRef binding() {
    auto lib = std::make_shared<brisquelle::LibMpv>();
    lib->mpv_create = create;
    lib->mpv_initialize = initialize;
    lib->mpv_set_option_string = set_option_string;
    lib->mpv_set_option = set_option;
    lib->mpv_command_async = command_async;
    lib->mpv_get_property = get_property;
    lib->mpv_observe_property = observe_property;
    lib->mpv_wait_event = wait_event;
    lib->mpv_set_wakeup_callback = set_wakeup_callback;
    lib->mpv_terminate_destroy = terminate_destroy;
    lib->mpv_render_context_create = render_context_create;
    lib->mpv_render_context_render = render_context_render;
    lib->mpv_render_context_update = render_context_update;
    lib->mpv_render_context_set_update_callback = set_update_callback;
    lib->mpv_render_context_free = render_context_free;
    lib->mpv_error_string = error_string;
    lib->mpv_free = free_memory;
    lib->mpv_client_api_version = api_version;
    return lib;
}

// The inner block ends before wake_up(), which locks the same mutex. The event is already queued
// by then, so a client that reads at once finds it.
void push_event(mpv_event_id id, int error) {
    {
        std::lock_guard lock(state().mutex);
        mpv_event e{};
        e.event_id = id;
        e.error = error;
        state().events.push_back(e);
    }
    wake_up();
}

// To answer a recorded command, a test passes the matching entry of command_reply_ids.
void push_command_reply(std::uint64_t reply_id, int error) {
    {
        std::lock_guard lock(state().mutex);
        mpv_event e{};
        e.event_id = MPV_EVENT_COMMAND_REPLY;
        e.error = error;
        e.reply_userdata = reply_id;
        state().events.push_back(e);
    }
    wake_up();
}

void push_end_file(int reason, int error) {
    {
        std::lock_guard lock(state().mutex);
        // The event holds a pointer to this element. Appending to a deque leaves references to its
        // elements valid, and nothing is removed before reset(), so earlier events keep their
        // data.
        state().end_files.push_back(mpv_event_end_file{});
        state().end_files.back().reason = static_cast<mpv_end_file_reason>(reason);
        state().end_files.back().error = error;
        mpv_event e{};
        e.event_id = MPV_EVENT_END_FILE;
        e.data = &state().end_files.back();
        state().events.push_back(e);
    }
    wake_up();
}

void announce_frame() {
    mpv_render_update_fn fn;
    void* context;
    {
        std::lock_guard lock(state().mutex);
        fn = state().callback;
        context = state().callback_context;
    }
    // Does nothing until a callback is installed, or after reset() has cleared it.
    if (fn) fn(context);
}

}  // namespace fake_mpv
