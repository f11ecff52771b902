/*
 * Draws the SVG at several sizes into one icon and sets it on the window. Both setters lead to
 * apply(), which does nothing until window and document are there, so they may come in either
 * order.
 */
#include "window_icon.h"

#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QQuickWindow>
#include <QSvgRenderer>

namespace brisquelle {

WindowIcon::WindowIcon(QObject* parent) : QObject(parent) {}

void WindowIcon::set_window(QWindow* window) {
    if (window == window_) return;
    window_ = window;
    emit window_changed();
    apply();
}

void WindowIcon::set_svg(const QString& svg) {
    if (svg == svg_) return;
    svg_ = svg;
    emit svg_changed();
    apply();
}

void WindowIcon::apply() {
    if (window_ == nullptr || svg_.isEmpty()) return;
    // Rendering the sizes takes tens of milliseconds on the software path: after the first frame, not before.
    if (auto* quick = qobject_cast<QQuickWindow*>(window_.data()); quick != nullptr && !presented_) {
        if (!waiting_) {
            waiting_ = true;
            // Queued because the render thread may emit frameSwapped, while the icon must be set
            // on this object's thread. waiting_ keeps it to one connection, and apply() then uses
            // whatever document is current.
            connect(quick, &QQuickWindow::frameSwapped, this, [this] {
                if (presented_) return;
                presented_ = true;
                apply();
            }, Qt::QueuedConnection);
        }
        return;
    }
    QSvgRenderer renderer(svg_.toUtf8());
    // A document that cannot be parsed leaves the window's present icon in place.
    if (!renderer.isValid()) return;
    QIcon icon;
    for (int side : {16, 24, 32, 48, 64, 128, 256}) {
        QPixmap pixmap(side, side);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter, QRectF(0, 0, side, side));
        painter.end();
        icon.addPixmap(pixmap);
    }
    window_->setIcon(icon);
}

}  // namespace brisquelle
