#pragma once
// A function-table stand-in for libmpv: records options and commands, serves queued events and properties, and
// announces observed properties, and renders a solid colour. One process-wide state (the entry points are plain C functions); reset() per test.

#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "playback/libmpv.h"

namespace fake_mpv {

struct State {
    std::mutex mutex;  // guards everything below; the render thread and the test thread share it
    std::vector<std::pair<std::string, std::string>> options;
    std::map<std::string, int> refused_options;  // name -> status
    std::vector<std::vector<std::string>> commands;
    std::vector<std::uint64_t> command_reply_ids;  // beside `commands`, one each
    int command_status = 0;
    std::deque<mpv_event> events;
    std::deque<mpv_event_end_file> end_files;  // storage the events point into
    std::map<std::string, double> doubles;
    std::map<std::string, int> flags;
    std::map<std::string, std::string> strings;
    int property_reads = 0;  // mpv_get_property calls
    int event_reads = 0;     // mpv_wait_event calls
    // Observed properties: each is announced (as libmpv does) when first observed and whenever the value in
    // the maps above differs from the one last announced.
    struct Observation {
        std::uint64_t reply_id = 0;
        std::string name;
        mpv_format format = MPV_FORMAT_NONE;
        std::optional<std::string> announced;  // the value's text; nothing before the first announcement
    };
    std::vector<Observation> observed;
    int cores_alive = 0;
    int contexts_alive = 0;
    // Rendering: the flags mpv_render_context_update answers, and what each render does.
    std::uint64_t update_flags = MPV_RENDER_UPDATE_FRAME;
    std::function<int(int width, int height, std::uint8_t* pixels)> on_render;
    std::vector<std::pair<int, int>> render_sizes;
    // Called by mpv_terminate_destroy, outside the lock, before the core counts as gone.
    std::function<void()> on_terminate;
    mpv_render_update_fn callback = nullptr;
    void* callback_context = nullptr;
    // The core's wake-up callback, called (outside the lock) by every push below, as libmpv calls it for each
    // event it queues.
    void (*wakeup)(void*) = nullptr;
    void* wakeup_context = nullptr;
};

State& state();
void reset();
brisquelle::LibMpvRef binding();

void push_event(mpv_event_id id, int error = 0);
void push_end_file(int reason, int error);
// The reply to an asynchronous command, as libmpv queues it.
void push_command_reply(std::uint64_t reply_id, int error);
// Calls the installed update callback, as libmpv's threads do.
void announce_frame();
// Waits, within a generous bound, until `count` cores are alive; false when the bound passed first.
bool wait_for_cores_alive(int count);

}  // namespace fake_mpv
