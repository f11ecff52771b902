/*
 * Creates an OpenGL context, refuses it when its version is too low for Qt Quick, and keeps a
 * pointer to the context the window is to draw with.
 */
#include "window/opengl_check.h"

#include <QOpenGLContext>
#include <QSurfaceFormat>

#include <fmt/format.h>

namespace brisquelle {
namespace {
// Not owned: the setter only stores the pointer, so it must be reset to null before the context is
// destroyed.
QOpenGLContext* window_context = nullptr;
}  // namespace

Status opengl_version_sufficient(const OpenGlVersion& version) {
    const int needed_major = 2, needed_minor = version.es ? 0 : 1;
    // Desktop 2.0 is refused and ES 2.0 accepted; 3.0 passes on its major number alone.
    if (version.major > needed_major || (version.major == needed_major && version.minor >= needed_minor)) return {};
    const char* kind = version.es ? "OpenGL ES" : "OpenGL";
    return Error{fmt::format("contexte {} {}.{} trop ancien, il faut au moins {} {}.{}", kind, version.major,
                             version.minor, kind, needed_major, needed_minor)};
}

Result<std::unique_ptr<QOpenGLContext>> make_checked_opengl_context() {
    auto context = std::make_unique<QOpenGLContext>();
    if (!context->create()) return Error{"aucun contexte OpenGL n’a pu être créé"};
    const QSurfaceFormat format = context->format();
    if (auto enough = opengl_version_sufficient({format.majorVersion(), format.minorVersion(),
                                                 format.renderableType() == QSurfaceFormat::OpenGLES});
        !enough) {
        // Returning here also destroys the context just created.
        return enough.error();
    }
    return context;
}

void set_window_opengl_context(QOpenGLContext* context) { window_context = context; }
QOpenGLContext* window_opengl_context() { return window_context; }

}  // namespace brisquelle
