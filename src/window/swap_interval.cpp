/*
 * Finds the swap interval in effect through GLX or EGL, whichever native interface Qt's context
 * offers. The GLX path asks the driver for the value, while the EGL path works it out from the
 * requested interval and the configuration's limits. The library functions are looked up through
 * the context at run time, and a failed lookup ends in no value instead of a guess.
 */
#include "window/swap_interval.h"

#include <QOpenGLContext>

#include <EGL/egl.h>
#include <GL/glx.h>
#include <GL/glxext.h>

#include <algorithm>
#include <cstring>

namespace brisquelle {
namespace {

// The cast is unchecked, so F must match the function's real signature; callers test the result
// for null before calling it.
template <class F>
F lookup(QOpenGLContext& context, const char* name) {
    return reinterpret_cast<F>(context.getProcAddress(name));
}

// A whole name in a space-separated extension list.
bool has_extension(const char* list, const char* name) {
    if (list == nullptr) return false;
    const std::size_t length = std::strlen(name);
    // In "GLX_EXT_swap_control_tear GLX_EXT_swap_control" the first hit for the shorter name is
    // followed by an underscore and rejected, so the search goes on one character later and
    // accepts the second.
    for (const char* at = std::strstr(list, name); at != nullptr; at = std::strstr(at + 1, name)) {
        // The start of the list is tested first, so at[-1] is never read before it.
        const bool starts = at == list || at[-1] == ' ';
        const bool ends = at[length] == ' ' || at[length] == '\0';
        if (starts && ends) return true;
    }
    return false;
}

std::optional<int> glx_swap_interval(QOpenGLContext& context) {
    const auto current_display = lookup<Display* (*)()>(context, "glXGetCurrentDisplay");
    const auto current_drawable = lookup<GLXDrawable (*)()>(context, "glXGetCurrentDrawable");
    const auto extensions = lookup<const char* (*)(Display*, int)>(context, "glXQueryExtensionsString");
    const auto query = lookup<void (*)(Display*, GLXDrawable, int, unsigned int*)>(context, "glXQueryDrawable");
    if (!current_display || !current_drawable || !extensions || !query) return std::nullopt;
    Display* display = current_display();
    const GLXDrawable drawable = current_drawable();
    if (display == nullptr || drawable == 0) return std::nullopt;
    // Qt sets the interval through whichever of the two extensions the driver offers; without either the
    // driver keeps no interval, and the drawable query would raise an X error.
    const char* offered = extensions(display, DefaultScreen(display));
    if (has_extension(offered, "GLX_EXT_swap_control")) {
        unsigned int value = 0;
        query(display, drawable, GLX_SWAP_INTERVAL_EXT, &value);
        return static_cast<int>(value);
    }
    if (has_extension(offered, "GLX_MESA_swap_control")) {
        if (const auto get = lookup<int (*)()>(context, "glXGetSwapIntervalMESA")) return get();
    }
    return std::nullopt;
}

// EGL keeps no readable interval: eglSwapInterval silently clamps the request to the configuration's range.
std::optional<int> egl_swap_interval(QOpenGLContext& context, const QNativeInterface::QEGLContext& egl) {
    const auto config_attrib =
        lookup<EGLBoolean (*)(EGLDisplay, EGLConfig, EGLint, EGLint*)>(context, "eglGetConfigAttrib");
    if (!config_attrib) return std::nullopt;
    EGLint minimum = 0, maximum = 0;
    // std::clamp is undefined when the lower bound exceeds the upper, so a reversed range gives no
    // value.
    if (config_attrib(egl.display(), egl.config(), EGL_MIN_SWAP_INTERVAL, &minimum) != EGL_TRUE ||
        config_attrib(egl.display(), egl.config(), EGL_MAX_SWAP_INTERVAL, &maximum) != EGL_TRUE || minimum > maximum) {
        return std::nullopt;
    }
    const int requested = context.format().swapInterval();
    // A negative request is reported as unknown, not raised to the minimum.
    if (requested < 0) return std::nullopt;
    // With a range of 0 to 1 a request of 2 gives 1; with a range of 1 to 1 a request of 0 also
    // gives 1.
    return std::clamp<int>(requested, minimum, maximum);
}

}  // namespace

std::optional<int> read_swap_interval(QOpenGLContext& context) {
    if (context.nativeInterface<QNativeInterface::QGLXContext>() != nullptr) return glx_swap_interval(context);
    if (const auto* egl = context.nativeInterface<QNativeInterface::QEGLContext>()) {
        return egl_swap_interval(context, *egl);
    }
    return std::nullopt;
}

}  // namespace brisquelle
