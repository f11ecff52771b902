/*
 * Ties the OpenGL video drawing to Qt Quick's scene-graph signals. Set-up hands the current
 * context's function loader to the shared state, each frame lets that state draw and may pass a
 * new texture to the main window, and invalidation frees the GL objects. Players reach the state
 * through a shared slot whose wake asks the window for another frame. At the end of the run, a
 * separate release does the teardown early and closes the slot before the playback service is
 * joined.
 */
#include "core/main_window/gl_video_notifier.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>
#include <QOpenGLContext>
#include <QPointer>
#include <QQuickWindow>
#include <QSGRendererInterface>

#include "base/trace.h"
#include "core/main_window/main_window.h"
#include "window/event_loop.h"
#include "window/measurement_counters.h"
#include "window/renderer_choice.h"
#include "window/swap_interval.h"

namespace brisquelle {
namespace {
// Name of a dynamic property on the window itself, so a second installation is detected without
// any global state.
constexpr const char* kInstalledMark = "brisquelle_gl_video_installed";
}  // namespace

std::optional<GlVideoNotifier> install_gl_video_notifier(QQuickWindow& window, MainWindow& main_window,
                                                         std::function<void(std::chrono::nanoseconds)> frame_rendered) {
    // The window's own renderer, not the process-wide request: the software backend ignores that request. The
    // phases write `main_window`, so they must run on the UI thread.
    if (window.rendererInterface()->graphicsApi() != QSGRendererInterface::OpenGL ||
        !scene_graph_renders_on_ui_thread()) {
        trace_line("perf.gl.unavailable Unsupported");
        return std::nullopt;
    }
    if (window.property(kInstalledMark).toBool()) {
        trace_line("perf.gl.unavailable AlreadySet");
        return std::nullopt;
    }
    // The mark is not removed later, so a window accepts one installation in its lifetime. A
    // second set of connections would draw the video twice per frame.
    window.setProperty(kInstalledMark, true);

    auto slot = std::make_shared<GlVideoSlot>();
    // A wake may still be waiting in the event loop when the window is destroyed; the QPointer is
    // then null and the wake does nothing.
    QPointer<QQuickWindow> target = &window;
    const EventLoopProxy proxy = event_loop_proxy();
    // Wakes can come from other threads, but QQuickWindow::update() belongs to the UI thread, so
    // the closure goes through the event loop proxy.
    slot->wake = make_coalesced_wake(
        slot, [proxy](std::function<void()> closure) { return static_cast<bool>(proxy.invoke(std::move(closure))); },
        [target] {
            if (target) target->update();
        });
    QQuickWindow* w = &window;
    MainWindow* mw = &main_window;
    // A deleted texture's name must not stay in the window: the surface would wrap it instead of showing the
    // software frames of a player that falls back.
    auto state = std::make_shared<GlVideoState>(slot, std::move(frame_rendered),
                                                [shown = QPointer<MainWindow>(mw)] {
                                                    if (shown) shown->set_video_texture({});
                                                });

    // The direct connection runs the body while the signal is being emitted, when the GL context
    // is current. A queued call would come later, with no guarantee of a context. Using the window
    // as receiver ends the connection with it.
    QObject::connect(w, &QQuickWindow::sceneGraphInitialized, w, [state] {
        QOpenGLContext* context = QOpenGLContext::currentContext();
        if (context == nullptr) {
            // Set-up is reported even without a context, so the state learns that OpenGL video is
            // not available.
            state->rendering_setup(false, {}, std::nullopt);
            return;
        }
        // Qt's X11 connection lives as long as the application, past every render context.
        auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        // The loader keeps a plain pointer to the context, so it must not be used after the scene
        // graph is torn down. The X11 display is null on other platforms such as Wayland.
        state->rendering_setup(
            true, [context](const char* name) { return reinterpret_cast<void*>(context->getProcAddress(name)); },
            read_swap_interval(*context), x11 != nullptr ? static_cast<void*>(x11->display()) : nullptr);
    }, Qt::DirectConnection);
    QObject::connect(w, &QQuickWindow::beforeRendering, w, [state, w, mw] {
        GlFrameInputs inputs;
        inputs.native_opengl = QOpenGLContext::currentContext() != nullptr;
        inputs.rect_width = mw->video_display_width();
        inputs.rect_height = mw->video_display_height();
        inputs.scale = w->effectiveDevicePixelRatio();
        const VideoTexture shown_texture = mw->video_texture();
        std::optional<VideoTarget> shown;
        // Texture name 0 means no texture in OpenGL, so the state then gets no previous target.
        if (shown_texture.texture != 0) {
            shown = VideoTarget{shown_texture.texture, 0, shown_texture.width, shown_texture.height};
        }
        // Qt Quick requires raw GL calls to sit between these two calls; otherwise the state it
        // has cached for its own drawing would no longer match the context.
        w->beginExternalCommands();
        const auto target = state->before_rendering(inputs, shown);
        w->endExternalCommands();
        // Without a new target the window keeps showing its current texture.
        if (target) mw->set_video_texture(VideoTexture{target->texture, target->width, target->height});
    }, Qt::DirectConnection);
    QObject::connect(w, &QQuickWindow::afterRendering, w, [] { count_window_redraw(); }, Qt::DirectConnection);
    // The teardown must also run directly, because GL objects can be freed only while their
    // context is current.
    QObject::connect(w, &QQuickWindow::sceneGraphInvalidated, w, [state] { state->rendering_teardown(); },
                     Qt::DirectConnection);
    return GlVideoNotifier{slot, state};
}

void release_gl_video_before_service_join(QQuickWindow* window, GlVideoState& state) {
    auto* context = window == nullptr ? nullptr
                                      : static_cast<QOpenGLContext*>(window->rendererInterface()->getResource(
                                            window, QSGRendererInterface::OpenGLContextResource));
    // Without a context the scene graph is gone, and its teardown phase already freed everything.
    const bool current = context != nullptr && context->makeCurrent(window);
    // Freeing needs the current context, but closing the slot does not. The slot is closed in
    // every case, so a waiting player gets its answer even when the context could not be made
    // current.
    if (current) state.rendering_teardown();
    state.close_slot();
    if (current) context->doneCurrent();
}

}  // namespace brisquelle
