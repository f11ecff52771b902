#include "core/main_window/window_view.h"

#include <QCoreApplication>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQmlError>
#include <QQuickGraphicsDevice>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QSurfaceFormat>

#include <cstdlib>
#include <string_view>

#include <fmt/format.h>

#include "core/main_window/main_window.h"
#include "window/opengl_check.h"
#include "window/window_frames.h"
#include "window/window_properties.h"

namespace brisquelle {

void prepare_window_rendering(bool opengl) {
    if (std::getenv("QSG_RENDER_LOOP") == nullptr) ::setenv("QSG_RENDER_LOOP", "basic", 1);
    if (!opengl) return;
    // Qt's GLX layer makes, binds and drops a context of its own at the window's creation only to learn whether
    // the driver may draw on a thread (some 14 ms on llvmpipe): the basic loop draws on this one.
    if (std::string_view(std::getenv("QSG_RENDER_LOOP")) == "basic") ::setenv("QT_OPENGL_NO_SANITY_CHECK", "1", 0);
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setVersion(3, 3);
    format.setProfile(QSurfaceFormat::CoreProfile);
    format.setDepthBufferSize(24);
    format.setStencilBufferSize(8);
    format.setSwapInterval(1);
    QSurfaceFormat::setDefaultFormat(format);
}

Result<QQuickWindow*> load_main_window(QQmlApplicationEngine& engine, MainWindow& main_window,
                                       std::optional<std::string>& scene_error) {
    // The window's QML module lives under this resource root (not on Qt 6.4's default import path), so that its
    // components in sub-folders find each other through the module.
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    const QUrl url(QStringLiteral("qrc:/qt/qml/Brisquelle/Main.qml"));
    // Its types load first (some 30 ms), which makes no text, while the font warm-up ends on its thread: the face
    // check below is this thread's first use of fontconfig, which would otherwise build a configuration of its
    // own beside the warm-up's. The load below takes the loaded types; the warnings come from it.
    const QQmlComponent types(&engine, url);
    // Where the interface's face is missing, Carlito stands for it: the captions of the fixed-width buttons fit
    // in it, where fontconfig's default substitute (DejaVu Sans) is much wider and cuts them. Characters that
    // neither has come first from the colour emoji face, before fontconfig's fallbacks, whose sans faces draw
    // some emoji (☺, 😀, ❤) in outline; only after a face that exists, since the first face found would draw
    // every text with the emoji face's metrics.
    QStringList faces{QStringLiteral("Carlito")};
    if (QFontDatabase::hasFamily(QStringLiteral("Segoe UI")) || QFontDatabase::hasFamily(faces.front()))
        faces.append(QStringLiteral("Noto Color Emoji"));
    QFont::insertSubstitutions(QStringLiteral("Segoe UI"), faces);
    // A plain Text takes the application font, not the window's. Every text is greyscale-antialiased and drawn
    // from the font's own rasterised glyphs, as the rows and cards paint theirs into transparent pictures (where
    // no subpixel antialiasing can be): the OpenGL renderer would otherwise draw the QML texts from distance
    // fields with subpixel colour fringes, beside grey painted ones.
    QFont font(QStringLiteral("Segoe UI"));
    font.setPixelSize(14);
    font.setStyleStrategy(QFont::NoSubpixelAntialias);
    QGuiApplication::setFont(font);
    QQuickWindow::setTextRenderType(QQuickWindow::NativeTextRendering);
    // The load's warnings explain a window that did not come up; the collector lives only for the load, since
    // it refers to this frame.
    QStringList warnings;
    const QMetaObject::Connection collector = QObject::connect(
        &engine, &QQmlApplicationEngine::warnings, &engine, [&warnings](const QList<QQmlError>& list) {
            for (const QQmlError& error : list) warnings.append(error.toString());
        });
    engine.setInitialProperties({{QStringLiteral("mainWindow"), QVariant::fromValue(&main_window)}});
    engine.load(url);
    QObject::disconnect(collector);
    QQuickWindow* window = engine.rootObjects().isEmpty() ? nullptr
                                                          : qobject_cast<QQuickWindow*>(engine.rootObjects().first());
    if (window == nullptr) {
        return Error{fmt::format("La fenêtre principale n’a pas pu être chargée : {}",
                                 warnings.join(QStringLiteral(" ; ")).toStdString())};
    }
    // The graphical start's checked context, when it made one: the window makes no second one.
    if (QOpenGLContext* context = window_opengl_context()) {
        window->setGraphicsDevice(QQuickGraphicsDevice::fromOpenGLContext(context));
    }
    QObject::connect(window, &QQuickWindow::sceneGraphError, window,
                     [&scene_error](QQuickWindow::SceneGraphError, const QString& message) {
                         if (!scene_error) scene_error = message.toStdString();
                         QCoreApplication::exit(1);
                     });
    apply_main_window_properties(*window);
    attach_window_frame_hooks(*window);
    return window;
}

Result<QQuickWindow*> show_main_window(QQmlApplicationEngine& engine, MainWindow& main_window,
                                       std::optional<std::string>& scene_error) {
    auto window = load_main_window(engine, main_window, scene_error);
    if (window) (*window)->show();
    return window;
}

}  // namespace brisquelle
