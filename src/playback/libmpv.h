#pragma once
// The process-wide libmpv binding: the library is opened once with dlopen and reached only through the entry
// points resolved here. Also the small helpers every libmpv caller uses (status texts, list options, clean
// property text, node trees as JSON).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <mpv/client.h>
#include <mpv/render.h>
#include <nlohmann/json.hpp>

#include "platform/result.h"

namespace brisquelle {

// Closes a dlopen handle when the last LibMpv reference goes; empty for a function-table stand-in.
struct LibMpvModule {
    void* handle = nullptr;
    LibMpvModule() = default;
    explicit LibMpvModule(void* h) : handle(h) {}
    LibMpvModule(const LibMpvModule&) = delete;
    LibMpvModule& operator=(const LibMpvModule&) = delete;
    ~LibMpvModule();
};

// Thread-safe: immutable after creation, shared by reference count.
struct LibMpv {
    std::shared_ptr<LibMpvModule> module;

    // Resolved in this order; the first one missing ends the load.
    mpv_handle* (*mpv_create)() = nullptr;
    int (*mpv_initialize)(mpv_handle*) = nullptr;
    int (*mpv_set_option_string)(mpv_handle*, const char*, const char*) = nullptr;
    int (*mpv_set_option)(mpv_handle*, const char*, mpv_format, void*) = nullptr;
    int (*mpv_command_async)(mpv_handle*, std::uint64_t, const char**) = nullptr;
    int (*mpv_get_property)(mpv_handle*, const char*, mpv_format, void*) = nullptr;
    int (*mpv_observe_property)(mpv_handle*, std::uint64_t, const char*, mpv_format) = nullptr;
    mpv_event* (*mpv_wait_event)(mpv_handle*, double) = nullptr;
    void (*mpv_set_wakeup_callback)(mpv_handle*, void (*)(void*), void*) = nullptr;
    void (*mpv_terminate_destroy)(mpv_handle*) = nullptr;
    int (*mpv_render_context_create)(mpv_render_context**, mpv_handle*, mpv_render_param*) = nullptr;
    int (*mpv_render_context_render)(mpv_render_context*, mpv_render_param*) = nullptr;
    std::uint64_t (*mpv_render_context_update)(mpv_render_context*) = nullptr;
    void (*mpv_render_context_set_update_callback)(mpv_render_context*, mpv_render_update_fn, void*) = nullptr;
    void (*mpv_render_context_free)(mpv_render_context*) = nullptr;
    const char* (*mpv_error_string)(int) = nullptr;
    void (*mpv_free)(void*) = nullptr;
    // Chooses the command and option forms the library understands.
    unsigned long (*mpv_client_api_version)() = nullptr;

    // Looked up on demand (node-valued properties); null for a stand-in without it.
    void (*mpv_free_node_contents)(mpv_node*) = nullptr;
};

using LibMpvRef = std::shared_ptr<const LibMpv>;

// The shared binding, loaded on the first call; a failure is never remembered.
[[nodiscard]] Result<LibMpvRef> load_libmpv();

// Loads a libmpv from an explicit path, outside the process cache (the loader's own errors are testable so).
[[nodiscard]] Result<LibMpvRef> load_libmpv_from(const std::string& path);

// Success for status >= 0; else "Erreur du lecteur (MPV {}) : {}" with the code and its French words ("Erreur du
// lecteur (MPV {})" for a code libmpv does not define), and the trace "player.api.error ..." with libmpv's own
// text.
[[nodiscard]] Status mpv_error_text(const LibMpv& lib, int status);

// Sets a list-valued option (an array node of strings, in order) and traces "player.option-list ...".
[[nodiscard]] Status set_mpv_string_list_option(const LibMpv& lib, mpv_handle* handle, std::string_view key,
                                                const std::vector<std::string>& values);

// The property as text of at most 96 ASCII characters from "A-Za-z0-9._+- ()/", others replaced by "_".
std::optional<std::string> read_mpv_property_sanitized(const LibMpv& lib, mpv_handle* handle, const char* name);
// The same cleaning of a text libmpv gave.
std::string sanitized_mpv_text(std::string_view raw);

// A node-valued property as JSON, or nothing when unreadable.
std::optional<nlohmann::json> read_mpv_node_property(const LibMpv& lib, mpv_handle* handle, const char* name);

// A libmpv node tree as JSON, bounded in depth (6 levels), list length (64) and string length (160).
nlohmann::json mpv_node_to_value(const mpv_node& node, int depth);

// Whether the library understands the five-word "loadfile" (with an index) and lists in "hwdec".
bool libmpv_has_modern_commands(const LibMpv& lib);

// libmpv refuses to create a player ("Non-C locale detected") unless LC_NUMERIC is "C", and the Qt application's
// constructor applies the user's locale (setlocale(LC_ALL, "")): every process that creates a player calls this
// right after building its application object, and nothing sets LC_NUMERIC again.
void use_c_numeric_locale();

}  // namespace brisquelle
