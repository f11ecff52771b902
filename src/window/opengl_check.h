#pragma once
// Whether the display gives an OpenGL context that Qt Quick's OpenGL path can draw with. A driver may hand out
// an older context than the one asked for; Qt Quick then takes it, and every shader it compiles fails: the
// window stays blank. Such a context counts as none. Main thread (the UI thread).

#include <memory>

#include "platform/result.h"

class QOpenGLContext;

namespace brisquelle {

// The context version Qt reports, and whether it is OpenGL ES.
struct OpenGlVersion {
    int major = 0, minor = 0;
    bool es = false;
};

// Qt Quick's OpenGL path needs desktop OpenGL 2.1 (GLSL 1.20) or OpenGL ES 2.0. The French error names the
// version that was given.
[[nodiscard]] Status opengl_version_sufficient(const OpenGlVersion& version);

// Makes one context of the default surface format (the one the window asks for) and checks its version. The
// main window then draws with it instead of making its own: the check costs no second context. Needs the
// application object.
[[nodiscard]] Result<std::unique_ptr<QOpenGLContext>> make_checked_opengl_context();

// The checked context the main window draws with while the graphical start keeps it; null otherwise (the
// window makes its own).
void set_window_opengl_context(QOpenGLContext* context);
QOpenGLContext* window_opengl_context();

}  // namespace brisquelle
