#include "core/main_window/window_view.h"

#include <QCoreApplication>
#include <QFont>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlError>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QSurfaceFormat>

#include <cstdlib>

#include <fmt/format.h>

#include "core/main_window/main_window.h"
#include "core/main_window/qml_types.h"
#include "window/window_frames.h"
#include "window/window_properties.h"

namespace brisquelle {

void prepare_window_rendering(bool opengl) {
    if (std::getenv("QSG_RENDER_LOOP") == nullptr) ::setenv("QSG_RENDER_LOOP", "basic", 1);
    if (!opengl) return;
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

Result<QQuickWindow*> show_main_window(QQmlApplicationEngine& engine, MainWindow& main_window,
                                       std::optional<std::string>& scene_error) {
    register_main_window_types();
    // Collects the load's warnings only: the list dies with this call, so the connection must too.
    QStringList warnings;
    const QMetaObject::Connection collecting = QObject::connect(
        &engine, &QQmlApplicationEngine::warnings, &engine, [&warnings](const QList<QQmlError>& list) {
            for (const QQmlError& error : list) warnings.append(error.toString());
        });
    // Texts without a size of their own use the window's default font.
    QFont font(QStringLiteral("Segoe UI"));
    font.setPixelSize(14);
    QGuiApplication::setFont(font);
    // The window's QML module lives under this resource root (not on Qt 6.4's default import path).
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    engine.setInitialProperties({{QStringLiteral("mainWindow"), QVariant::fromValue(&main_window)}});
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Brisquelle/Main.qml")));
    QObject::disconnect(collecting);
    QQuickWindow* window = engine.rootObjects().isEmpty() ? nullptr
                                                          : qobject_cast<QQuickWindow*>(engine.rootObjects().first());
    if (window == nullptr) {
        return Error{fmt::format("La fenêtre principale n’a pas pu être chargée : {}",
                                 warnings.join(QStringLiteral(" ; ")).toStdString())};
    }
    QObject::connect(window, &QQuickWindow::sceneGraphError, window,
                     [&scene_error](QQuickWindow::SceneGraphError, const QString& message) {
                         if (!scene_error) scene_error = message.toStdString();
                         QCoreApplication::exit(1);
                     });
    apply_main_window_properties(*window);
    attach_window_frame_hooks(*window);
    window->show();
    return window;
}

}  // namespace brisquelle
