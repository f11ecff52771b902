/*
 * Converts EngineState to and from state.json and reads and writes that file under the engine
 * root. Parsing is strict about the shape of the members it knows and ignores other names; members
 * that are missing keep their defaults. It does not judge whether a version or digest makes sense:
 * version_dir_name does so later, when a recorded release has to become a folder name. Writing
 * goes through a staging folder, so the recorded file is replaced only by a fully written one.
 */
#include "tools/engine/engine_state.h"

#include <cerrno>
#include <set>
#include <sys/stat.h>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/files.h"
#include "tools/engine/engine_files.h"
#include "tools/engine/engine_version.h"

namespace brisquelle {
namespace {

using nlohmann::json;

constexpr std::string_view kCorrupt = "État des mises à jour corrompu. Conservez state.json pour diagnostic.";

// Parses one whole JSON value; discarded (never thrown) when malformed or when an object names a member twice.
json parse_unique_members(std::string_view bytes) {
    // A stack with one set of names for each object still open. "version" inside "active" and
    // again inside "previous" lands in two different sets and is no duplicate; two "active"
    // members at the root share a set and are.
    std::vector<std::set<std::string>> open_objects;
    bool duplicate = false;
    const json::parser_callback_t note_members = [&](int, json::parse_event_t event, json& parsed) {
        switch (event) {
        case json::parse_event_t::object_start: open_objects.emplace_back(); break;
        case json::parse_event_t::object_end: open_objects.pop_back(); break;
        case json::parse_event_t::key:
            // Must be noted while parsing: the finished tree keeps a single value for a repeated
            // name, so the repetition no longer shows.
            if (!open_objects.back().insert(parsed.get<std::string>()).second) duplicate = true;
            break;
        default: break;
        }
        return true;
    };
    json root = json::parse(bytes.begin(), bytes.end(), note_members, false /* no exceptions */);
    // A discarded value is not an object, so parse_engine_state refuses duplicates and malformed
    // text by the same test.
    if (duplicate) return json(json::value_t::discarded);
    return root;
}

// A release member: missing or null is absent; else an object with string "version" and "digest".
bool read_release(const json& object, const char* member, std::optional<Release>& out) {
    const auto found = object.find(member);
    if (found == object.end() || found->is_null()) return true;
    if (!found->is_object()) return false;
    const auto version = found->find("version");
    const auto digest = found->find("digest");
    if (version == found->end() || digest == found->end() || !version->is_string() || !digest->is_string()) {
        return false;
    }
    out = Release{version->get<std::string>(), digest->get<std::string>()};
    return true;
}

nlohmann::ordered_json release_json(const std::optional<Release>& release) {
    // Written as null rather than left out, so the file has the same members in each state.
    if (!release) return nullptr;
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    object["version"] = release->version;
    object["digest"] = release->digest;
    return object;
}

}  // namespace

Result<EngineState> parse_engine_state(std::string_view bytes) {
    // json::parse reads the whole input as one value: bytes after it are an error.
    const json root = parse_unique_members(bytes);
    if (!root.is_object()) return error(std::string(kCorrupt));

    EngineState state;
    if (!read_release(root, "active", state.active) || !read_release(root, "previous", state.previous)) {
        return error(std::string(kCorrupt));
    }
    if (const auto rollback = root.find("rollback"); rollback != root.end()) {
        if (!rollback->is_boolean()) return error(std::string(kCorrupt));
        state.rollback = rollback->get<bool>();
    }
    if (const auto last_check = root.find("last_check"); last_check != root.end() && !last_check->is_null()) {
        // Refuses -1, 1.5 and "12" alike: only a non-negative whole number is stored as unsigned.
        if (!last_check->is_number_unsigned()) return error(std::string(kCorrupt));
        state.last_check = last_check->get<std::uint64_t>();
    }
    return state;
}

std::string serialize_engine_state(const EngineState& state) {
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    object["active"] = release_json(state.active);
    object["previous"] = release_json(state.previous);
    object["rollback"] = state.rollback;
    object["last_check"] = state.last_check ? nlohmann::ordered_json(*state.last_check) : nullptr;
    // With `replace`, a string that is not valid UTF-8 gets replacement characters; the default
    // handler would throw.
    return object.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

Result<EngineState> read_engine_state(const std::filesystem::path& engine_root) {
    const std::filesystem::path file = engine_root / "state.json";
    auto bytes = read_capped(file, kStateFileCap);
    if (!bytes) {
        // Only a file that is not there means "nothing installed yet". Any other failure keeps its text: reading
        // it as the default state would let the next write erase the record of the installed versions.
        struct stat info {};
        // lstat finds a dangling link, so that gives an error too and is not read as a missing
        // file.
        if (::lstat(file.c_str(), &info) != 0 && errno == ENOENT) return EngineState{};
        return std::move(bytes).error();
    }
    return parse_engine_state(*bytes);
}

// Callers take lock_engine_store first; without it, one process could overwrite what another has
// just recorded. A failure while staging leaves the old state.json in place.
Status write_engine_state(const EngineContext& context) {
    auto staging = StagingFolder::create(context.root);
    if (!staging) return std::move(staging).error();
    const std::filesystem::path staged = *staging / "state.json";
    if (auto written = write_durable(staged, serialize_engine_state(context.state)); !written) return written;
    return replace_file_durably(staged, context.root / "state.json");
}

Result<std::string> version_dir_name(const Release& release) {
    // Both strings can come straight from state.json and are about to become part of a path. A
    // digest of 63 digits, or with a capital letter, is refused.
    if (!parse_engine_version(release.version) || !is_lower_hex_digest(release.digest)) {
        return error("Référence de moteur utilisateur invalide.");
    }
    return release.version + "-" + release.digest;
}

}  // namespace brisquelle
