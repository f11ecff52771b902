/*
 * Maps a renderer name and a requested graphics API to a renderer, and decides from an error text
 * whether a failed start may be tried again in software. start_renderer feeds the user's backend
 * value through choose_renderer, while should_relaunch_in_software looks at the start's state
 * before it searches the text.
 */
#include "window/renderer_choice.h"

#include <cstdlib>
#include <cstring>

#include <fmt/format.h>

#include "base/trace.h"

namespace brisquelle {

Result<RendererKind> choose_renderer(std::optional<std::string_view> name, RequestedApi api, bool allow_fallback) {
    // A missing name takes this branch, which is why the code below can dereference name
    // unchecked.
    const bool gl_name = !name || *name == "gl" || *name == "rhi";
    if (gl_name) {
        if (api == RequestedApi::Other) {
            return Error{"Ce rendu graphique n’est pas pris en charge par le renderer OpenGL."};
        }
        return RendererKind::OpenGL;
    }
    // A software name with an API requested falls through to the error or the OpenGL fallback.
    if ((*name == "software" || *name == "sw") && api == RequestedApi::None) return RendererKind::Software;
    if (!allow_fallback) return Error{fmt::format("Aucune plateforme graphique pour le renderer « {} ».", *name)};
    write_stderr_line(fmt::format("Renderer « {} » inconnu : le renderer OpenGL est utilisé à sa place.\n", *name));
    return RendererKind::OpenGL;
}

RendererKind start_renderer(bool software_given, const char* user_backend) {
    if (software_given) return RendererKind::Software;
    std::optional<std::string_view> name;
    if (user_backend != nullptr && *user_backend != '\0') name = user_backend;
    // With no graphics API requested and fallback allowed, the table always yields a renderer.
    const auto kind = choose_renderer(name, RequestedApi::None, true);
    return kind ? *kind : RendererKind::OpenGL;
}

bool scene_graph_renders_on_ui_thread() {
    const char* loop = std::getenv(kRenderLoopVariable);
    return loop != nullptr && (std::strcmp(loop, "basic") == 0 || std::strcmp(loop, "windows") == 0);
}

bool error_names_display_failure(std::string_view error_text) {
    std::string lower(error_text);
    for (char& c : lower) {
        // Only A to Z change, whatever the locale; bytes of accented UTF-8 letters stay as they
        // are.
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    for (std::string_view keyword : kFallbackKeywords) {
        // A match inside a longer word counts: "EGL_BAD_ALLOC" is found through "egl".
        if (lower.find(keyword) != std::string::npos) return true;
    }
    return false;
}

bool should_relaunch_in_software(const FallbackState& state, std::string_view error_text) {
    if (state.software_given || state.backend_set_by_user || state.gpu_fallback_present) return false;
    return error_names_display_failure(error_text);
}

}  // namespace brisquelle
