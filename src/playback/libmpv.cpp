/*
 * Loads libmpv at run time and wraps the parts of its C interface used for options, properties and
 * errors. load_libmpv picks a file, open_module opens it and bind_module fills a table of function
 * pointers, which the other functions take as their first argument. A successful load is cached
 * for the whole process under a lock, while a failed one is tried again at the next call. Strings
 * and nodes received from libmpv are copied into values of limited size before its memory is given
 * back.
 */
#include "playback/libmpv.h"

#include <dlfcn.h>

#include <clocale>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "base/text.h"
#include "base/trace.h"
#include "platform/folders.h"

namespace brisquelle {
namespace {

constexpr const char* kLibraryName = "libmpv.so.2";

// dlerror clears the error it returns, so it is called once. The text is copied because a later dl
// call may overwrite its buffer.
std::string dl_error_text(const char* fallback) {
    const char* text = dlerror();
    return text != nullptr ? std::string(text) : std::string(fallback);
}

template <class Fn>
bool resolve(void* module, const char* name, Fn& slot, std::string& failure) {
    // Clears an error left by an earlier call, so that the text read on failure belongs to this
    // dlsym.
    dlerror();
    void* address = dlsym(module, name);
    if (address == nullptr) {
        failure = dl_error_text("dlsym failed, but system did not report the error");
        return false;
    }
    slot = reinterpret_cast<Fn>(address);
    return true;
}

// Takes over the module at once. The chain stops at the first symbol not found, so `failure` tells
// about that one, and returning the error drops the table together with its module.
Result<LibMpvRef> bind_module(void* module) {
    auto lib = std::make_shared<LibMpv>();
    lib->module = std::make_shared<LibMpvModule>(module);  // closes the module on every failure below
    std::string failure;
    bool ok = resolve(module, "mpv_create", lib->mpv_create, failure) &&
              resolve(module, "mpv_initialize", lib->mpv_initialize, failure) &&
              resolve(module, "mpv_set_option_string", lib->mpv_set_option_string, failure) &&
              resolve(module, "mpv_set_option", lib->mpv_set_option, failure) &&
              resolve(module, "mpv_command_async", lib->mpv_command_async, failure) &&
              resolve(module, "mpv_get_property", lib->mpv_get_property, failure) &&
              resolve(module, "mpv_observe_property", lib->mpv_observe_property, failure) &&
              resolve(module, "mpv_wait_event", lib->mpv_wait_event, failure) &&
              resolve(module, "mpv_set_wakeup_callback", lib->mpv_set_wakeup_callback, failure) &&
              resolve(module, "mpv_terminate_destroy", lib->mpv_terminate_destroy, failure) &&
              resolve(module, "mpv_render_context_create", lib->mpv_render_context_create, failure) &&
              resolve(module, "mpv_render_context_render", lib->mpv_render_context_render, failure) &&
              resolve(module, "mpv_render_context_update", lib->mpv_render_context_update, failure) &&
              resolve(module, "mpv_render_context_set_update_callback", lib->mpv_render_context_set_update_callback,
                      failure) &&
              resolve(module, "mpv_render_context_free", lib->mpv_render_context_free, failure) &&
              resolve(module, "mpv_error_string", lib->mpv_error_string, failure) &&
              resolve(module, "mpv_free", lib->mpv_free, failure) &&
              resolve(module, "mpv_client_api_version", lib->mpv_client_api_version, failure);
    if (!ok) return error(failure);
    // Optional: node-valued properties are skipped without it.
    lib->mpv_free_node_contents = reinterpret_cast<void (*)(mpv_node*)>(dlsym(module, "mpv_free_node_contents"));
    return LibMpvRef(std::move(lib));
}

// RTLD_NOW resolves every function here, so an incomplete dependency gives this error and not a
// crash at a first call during playback. RTLD_LOCAL keeps the library's symbols from serving
// modules loaded later.
Result<void*> open_module(const std::string& path) {
    dlerror();
    // Never unloaded: libmpv's decoders and TLS libraries keep process-wide state (and threads may still run in
    // them) until the process ends, so closing the handle only drops the reference.
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (module == nullptr) {
        return error(fmt::format("libmpv est introuvable ou une de ses dépendances manque ({}): {}", path,
                                 dl_error_text("dlopen failed, but system did not report the error")));
    }
    return module;
}

bool survives_sanitizing(char32_t cp) {
    // Tested before narrowing: U+0141 cut to one byte would be 0x41 and pass for the letter A.
    if (cp >= 0x80) return false;
    char c = static_cast<char>(cp);
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::strchr("._+- ()/", c) != nullptr;
}

// The root has depth 0, so values down to depth 5 are converted and anything deeper becomes null.
constexpr int kMaxNodeDepth = 5;
// A list longer than this is taken as malformed and becomes null as a whole.
constexpr std::size_t kMaxNodeEntries = 4096;
// A well-formed longer list is cut, not refused: 100 entries give the first 64, while 5000 give
// null through the limit above.
constexpr int kConvertedEntries = 64;
constexpr std::size_t kMaxNodeString = 160;
// A longer key drops its entry; keys are not shortened, as two could then become equal.
constexpr std::size_t kMaxNodeKeyBytes = 80;

// The French words of the codes libmpv 0.35 returns; null for any other.
const char* mpv_error_french(int status) {
    switch (status) {
        case MPV_ERROR_EVENT_QUEUE_FULL: return "file d’évènements pleine";
        case MPV_ERROR_NOMEM: return "mémoire insuffisante";
        case MPV_ERROR_UNINITIALIZED: return "lecteur non initialisé";
        case MPV_ERROR_INVALID_PARAMETER: return "paramètre invalide";
        case MPV_ERROR_OPTION_NOT_FOUND: return "option inconnue";
        case MPV_ERROR_OPTION_FORMAT: return "format d’option non pris en charge";
        case MPV_ERROR_OPTION_ERROR: return "valeur d’option refusée";
        case MPV_ERROR_PROPERTY_NOT_FOUND: return "propriété inconnue";
        case MPV_ERROR_PROPERTY_FORMAT: return "format de propriété non pris en charge";
        case MPV_ERROR_PROPERTY_UNAVAILABLE: return "propriété indisponible";
        case MPV_ERROR_PROPERTY_ERROR: return "erreur de propriété";
        case MPV_ERROR_COMMAND: return "échec de la commande";
        case MPV_ERROR_LOADING_FAILED: return "échec du chargement";
        case MPV_ERROR_AO_INIT_FAILED: return "sortie audio impossible à initialiser";
        case MPV_ERROR_VO_INIT_FAILED: return "sortie vidéo impossible à initialiser";
        case MPV_ERROR_NOTHING_TO_PLAY: return "aucune piste audio ou vidéo à lire";
        case MPV_ERROR_UNKNOWN_FORMAT: return "format de fichier non reconnu ou fichier endommagé";
        case MPV_ERROR_UNSUPPORTED: return "configuration du système non prise en charge";
        case MPV_ERROR_NOT_IMPLEMENTED: return "fonction non disponible";
        case MPV_ERROR_GENERIC: return "erreur non précisée";
        default: return nullptr;
    }
}

}  // namespace

LibMpvModule::~LibMpvModule() {
    if (handle != nullptr) dlclose(handle);
}

// Does not touch the cache: each call opens the library and builds its own table. A path with a
// slash names a file, a bare name goes through the dynamic loader's search.
Result<LibMpvRef> load_libmpv_from(const std::string& path) {
    auto module = open_module(path);
    if (!module) return std::move(module).error();
    return bind_module(*module);
}

Result<LibMpvRef> load_libmpv() {
    static std::mutex cache_lock;
    static LibMpvRef cache;
    // Held during the whole load, so a second thread waits and gets the same table instead of
    // loading in parallel.
    std::lock_guard lock(cache_lock);
    if (cache) return cache;

    auto folder = program_folder();
    if (!folder) return std::move(folder).error();
    const std::string own_copy = (*folder / kLibraryName).string();
    // Only a starting value; both branches below replace it.
    Result<LibMpvRef> loaded = error("");
    // With the error_code form a failed check does not throw and counts as no copy. A copy that
    // exists but fails to load is reported as it is, with no second try on the system's library.
    if (std::error_code ec; std::filesystem::exists(own_copy, ec)) {
        loaded = load_libmpv_from(own_copy);
    } else {
        // No copy beside the program: the system's libmpv, by name.
        loaded = load_libmpv_from(kLibraryName);
    }
    if (!loaded) return loaded;
    cache = *loaded;
    return cache;
}

// Zero and positive codes are success. An error carries the code beside the message: an unlisted
// -99 gives "Erreur du lecteur (MPV -99)" with status -99.
Status mpv_error_text(const LibMpv& lib, int status) {
    if (status >= 0) return {};
    // The trace keeps libmpv's own words; the message takes the French text of the code, or only the code.
    const char* text = lib.mpv_error_string != nullptr ? lib.mpv_error_string(status) : nullptr;
    trace_line_fmt("player.api.error code={} detail={}", status, lossy_utf8(text != nullptr ? text : ""));
    const char* french = mpv_error_french(status);
    if (french == nullptr) return error(fmt::format("Erreur du lecteur (MPV {})", status), status);
    return error(fmt::format("Erreur du lecteur (MPV {}) : {}", status, french), status);
}

Status set_mpv_string_list_option(const LibMpv& lib, mpv_handle* handle, std::string_view key,
                                  const std::vector<std::string>& values) {
    // libmpv reads these strings up to the first NUL, so a key or value with one inside would be
    // silently cut; it is refused instead.
    if (key.find('\0') != std::string_view::npos) return error("Option invalide");
    for (const auto& value : values) {
        if (value.find('\0') != std::string::npos) return error("Valeur d’option invalide");
    }
    // The nodes borrow the characters of `values` and own nothing, so they must not go to
    // mpv_free_node_contents. The const_cast is there only because the C struct declares a plain
    // char pointer.
    std::vector<mpv_node> items(values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        items[i].format = MPV_FORMAT_STRING;
        items[i].u.string = const_cast<char*>(values[i].c_str());
    }
    mpv_node_list list{};
    list.num = static_cast<int>(items.size());
    // An empty vector sends a list of zero entries, which is still a valid value for the option.
    list.values = items.empty() ? nullptr : items.data();
    list.keys = nullptr;
    mpv_node node{};
    node.format = MPV_FORMAT_NODE_ARRAY;
    node.u.list = &list;
    // A string_view need not end with a NUL, which the C call requires.
    const std::string key_text(key);
    int status = lib.mpv_set_option(handle, key_text.c_str(), MPV_FORMAT_NODE, &node);
    trace_line_fmt("player.option-list key={} code={}", key_text, status);
    return mpv_error_text(lib, status);
}

// The string belongs to libmpv and must go back through its own mpv_free, once the cleaned copy
// exists. A failed read gives nullopt, an empty property an empty string.
std::optional<std::string> read_mpv_property_sanitized(const LibMpv& lib, mpv_handle* handle, const char* name) {
    char* text = nullptr;
    int status = lib.mpv_get_property(handle, name, MPV_FORMAT_STRING, &text);
    if (status < 0 || text == nullptr) return std::nullopt;
    std::string out = sanitized_mpv_text(text);
    lib.mpv_free(text);
    return out;
}

// Each code point gives one output byte, so 96 limits both bytes and characters, and a two-byte é
// becomes a single underscore. Example: "a:b" becomes "a_b".
std::string sanitized_mpv_text(std::string_view raw) {
    std::string out;
    std::size_t i = 0;
    while (i < raw.size() && out.size() < 96) {
        char32_t cp = next_scalar_value(raw, i);
        out += survives_sanitizing(cp) ? static_cast<char>(cp) : '_';
    }
    return out;
}

std::optional<nlohmann::json> read_mpv_node_property(const LibMpv& lib, mpv_handle* handle, const char* name) {
    // Checked before the read: a node received without this function could not be freed.
    if (lib.mpv_free_node_contents == nullptr) return std::nullopt;
    mpv_node node{};
    if (lib.mpv_get_property(handle, name, MPV_FORMAT_NODE, &node) < 0) return std::nullopt;
    // The conversion copies everything it keeps, so the node can be freed right after.
    nlohmann::json value = mpv_node_to_value(node, 0);
    lib.mpv_free_node_contents(&node);
    return value;
}

// Recursive over arrays and maps; the caller keeps ownership of the node. Whatever cannot be
// represented becomes null, so one odd value does not spoil the rest of the tree.
nlohmann::json mpv_node_to_value(const mpv_node& node, int depth) {
    if (depth > kMaxNodeDepth) return nullptr;
    switch (node.format) {
        case MPV_FORMAT_STRING:
            if (node.u.string == nullptr) return nullptr;
            return lossy_utf8(node.u.string, kMaxNodeString);
        case MPV_FORMAT_FLAG:
            return node.u.flag != 0;
        case MPV_FORMAT_INT64:
            return node.u.int64;
        case MPV_FORMAT_DOUBLE:
            // JSON has no notation for NaN or infinity.
            if (!std::isfinite(node.u.double_)) return nullptr;
            return node.u.double_;
        case MPV_FORMAT_NODE_ARRAY:
        case MPV_FORMAT_NODE_MAP: {
            const mpv_node_list* list = node.u.list;
            // The count is checked for a negative value before the cast to size_t, which would
            // turn it into a huge number.
            if (list == nullptr || list->num < 0 || static_cast<std::size_t>(list->num) > kMaxNodeEntries ||
                (list->num > 0 && list->values == nullptr)) {
                return nullptr;
            }
            const int count = std::min(list->num, kConvertedEntries);
            if (node.format == MPV_FORMAT_NODE_ARRAY) {
                nlohmann::json array = nlohmann::json::array();
                for (int i = 0; i < count; ++i) array.push_back(mpv_node_to_value(list->values[i], depth + 1));
                return array;
            }
            if (list->keys == nullptr) return nullptr;
            nlohmann::json object = nlohmann::json::object();
            // Skipped entries still count towards the limit, so a map may end up with fewer than
            // 64 keys even when the source has more.
            for (int i = 0; i < count; ++i) {
                if (list->keys[i] == nullptr) continue;
                std::string_view raw_key(list->keys[i]);
                // "samples" is dropped before its value is looked at, whatever its type and at
                // every level of the tree.
                if (raw_key == "samples" || raw_key.size() > kMaxNodeKeyBytes) continue;
                // Should two keys become equal in the conversion, the later entry replaces the
                // earlier one.
                object[lossy_utf8(raw_key)] = mpv_node_to_value(list->values[i], depth + 1);
            }
            return object;
        }
        default:
            return nullptr;
    }
}

// The major version sits in the upper 16 bits, so a plain comparison orders versions: 2.2 is
// 0x20002 and fails, 2.3 is 0x20003 and passes.
bool libmpv_has_modern_commands(const LibMpv& lib) {
    // The index word of "loadfile" and lists in "hwdec" came with client API 2.3.
    return lib.mpv_client_api_version != nullptr && lib.mpv_client_api_version() >= MPV_MAKE_VERSION(2, 3);
}

// libmpv requires the "C" numeric locale and mpv_create fails under another, as numbers would be
// read with a decimal comma in French. The setting is process-wide, so this must run before
// mpv_create and after any code that sets the locale from the environment.
void use_c_numeric_locale() { std::setlocale(LC_NUMERIC, "C"); }

}  // namespace brisquelle
