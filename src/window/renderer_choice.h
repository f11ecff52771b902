#pragma once
// Which renderer draws the windows, and when a failed start may retry with the software renderer.
// Everything here is pure and runs on the process's main thread.

#include <optional>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace brisquelle {

enum class RendererKind { OpenGL, Software };

// The renderer-name table: "gl" and "rhi" (the name of Qt Quick's hardware path) give OpenGL, "software" and
// "sw" the software renderer, no name the OpenGL renderer; names are whole and case-sensitive. Any other name,
// or a software name together with a requested graphics API, is unrecognised: with `allow_fallback` one
// warning line on standard error and the OpenGL renderer, else an error. A graphics API other than OpenGL
// with an OpenGL name is refused.
enum class RequestedApi { None, OpenGL, Other };
[[nodiscard]] Result<RendererKind> choose_renderer(std::optional<std::string_view> name, RequestedApi api,
                                                   bool allow_fallback);

// Qt's backend-selection variable and its software value.
inline constexpr const char* kBackendVariable = "QT_QUICK_BACKEND";
inline constexpr const char* kSoftwareBackend = "software";

// The renderer of the graphical start: "--software" wins; otherwise the user's value of kBackendVariable
// (`user_backend`, null when absent) goes through the name table with fallback allowed, an empty value naming
// no renderer; otherwise OpenGL.
[[nodiscard]] RendererKind start_renderer(bool software_given, const char* user_backend);

// Qt's render-loop variable. Only "basic" (and its old name "windows") keeps the scene graph's rendering on
// the UI thread; without it Qt may choose its threaded loop.
inline constexpr const char* kRenderLoopVariable = "QSG_RENDER_LOOP";
[[nodiscard]] bool scene_graph_renders_on_ui_thread();

// Lower-case keywords whose presence in an error marks it as a display failure, in the order they are tried:
// the two package names are Qt Quick's hardware renderer ("rhi") and its X11 OpenGL integration ("glx").
inline constexpr std::string_view kFallbackKeywords[] = {"opengl",  "rhi", "renderer", "rendering", "glx",
                                                         "graphics", "egl", "wgl",      "context",   "surface"};

// True when the error text (lower-cased, ASCII letters only) holds one of the keywords.
bool error_names_display_failure(std::string_view error_text);

// What the start knew before it tried: the re-launch happens at most once per chain of processes.
struct FallbackState {
    bool software_given = false;        // "--software" among the arguments
    bool backend_set_by_user = false;   // QT_QUICK_BACKEND present at start, any value
    bool gpu_fallback_present = false;  // BRISQUELLE_GPU_FALLBACK present, any value
};
bool should_relaunch_in_software(const FallbackState& state, std::string_view error_text);

}  // namespace brisquelle
