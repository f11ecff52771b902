#include "window/window_properties.h"

#include <QEvent>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QSvgRenderer>
#include <QWindow>

#include <algorithm>

namespace brisquelle {
namespace {

// The first size in an available area of `available` (logical pixels): 1320 × 780 where it fits, else the
// largest size that fits, never below the minimum 640 × 520.
QSize first_window_size(QSize available) {
    return QSize(std::clamp(available.width(), kMinimumWidth, kFirstWidth),
                 std::clamp(available.height(), kMinimumHeight, kFirstHeight));
}

// Where a window of `outer` size (its frame included) goes in `area`: centred, from the area's top left when
// larger.
QPoint centred(const QRect& area, QSize outer) {
    return area.topLeft() + QPoint(std::max(0, (area.width() - outer.width()) / 2),
                                   std::max(0, (area.height() - outer.height()) / 2));
}

// At the first exposure the window manager's frame is known: a frame that reaches out of the screen's available
// area makes the window smaller by it (never below the minimum) and puts it inside. Once.
class FirstFrameFit : public QObject {
public:
    explicit FirstFrameFit(QWindow& window) : QObject(&window) { window.installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* window = static_cast<QWindow*>(watched);
        if (event->type() != QEvent::Expose || !window->isExposed()) return false;
        window->removeEventFilter(this);
        deleteLater();
        fit(*window);
        return false;
    }

private:
    static void fit(QWindow& window) {
        const QScreen* screen = window.screen();
        if (screen == nullptr || window.windowStates() != Qt::WindowNoState) return;
        const QRect area = screen->availableGeometry();
        if (area.contains(window.frameGeometry())) return;
        const QMargins frame = window.frameMargins();
        const QSize inner = first_window_size(
            QSize(area.width() - frame.left() - frame.right(), area.height() - frame.top() - frame.bottom()))
                                .boundedTo(window.size())
                                .expandedTo(QSize(kMinimumWidth, kMinimumHeight));
        window.resize(inner);
        window.setFramePosition(centred(area, inner.grownBy(frame)));
    }
};

}  // namespace

QByteArray product_emblem_svg() {
    return QByteArrayLiteral(
        "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 64 64\" width=\"64\" height=\"64\">"
        "<defs><linearGradient id=\"g\" x1=\"0\" y1=\"0\" x2=\"1\" y2=\"1\">"
        "<stop offset=\"0\" stop-color=\"#7bf0d9\"/><stop offset=\"1\" stop-color=\"#22a892\"/></linearGradient></defs>"
        "<path fill=\"url(#g)\" d=\"M32 4a28 28 0 1 1-19.800 47.800c-1.500-1.500-.4-4 1.700-4h8.300c9.300 6 21.800-.5 21.800-11.800"
        "V24c0-7.700-6.300-14-14-14h-12c-2.900 0-4.100-3.700-1.700-5.300A27.900 27.900 0 0 1 32 4z\"/>"
        "<path fill=\"url(#g)\" opacity=\"0.9\" d=\"M12 15h19a3 3 0 0 1 0 6H12a3 3 0 0 1 0-6zM7 27h15a3 3 0 0 1 0 6H7a3 "
        "3 0 0 1 0-6zM11 39h9a3 3 0 0 1 0 6h-9a3 3 0 0 1 0-6z\"/>"
        "<path fill=\"#06231f\" d=\"M30 22.600v16.800a1.500 1.500 0 0 0 2.300 1.300l13.400-8.400a1.500 1.500 0 0 0 0-2.600l-13.400-8.400"
        "a1.500 1.500 0 0 0-2.300 1.300z\"/></svg>");
}

QIcon product_emblem_icon(qreal scale) {
    // One rendering, at the side the window icon is made at (64 logical pixels): the window manager scales it
    // for its other uses, and each extra size would be rendered at every start.
    const int side = static_cast<int>(64 * scale);
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    QSvgRenderer(product_emblem_svg()).render(&painter);
    painter.end();
    return QIcon(QPixmap::fromImage(image));
}

void apply_main_window_properties(QWindow& window) {
    window.setTitle(QStringLiteral("Brisquelle"));
    window.setIcon(product_emblem_icon(window.devicePixelRatio()));
    window.setMinimumSize(QSize(kMinimumWidth, kMinimumHeight));
    if (window.isVisible()) return;
    const QRect area = window.screen() != nullptr ? window.screen()->availableGeometry() : QRect();
    const QSize size = area.isEmpty() ? QSize(kFirstWidth, kFirstHeight) : first_window_size(area.size());
    window.resize(size);
    // The window manager places a window that fits; one that does not is placed in the area.
    if (size != QSize(kFirstWidth, kFirstHeight)) window.setPosition(centred(area, size));
    new FirstFrameFit(window);
}

void set_window_fullscreen(QWindow& window, bool on) {
    const bool now_full = window.windowStates().testFlag(Qt::WindowFullScreen);
    if (on == now_full) return;
    if (on) {
        window.showFullScreen();
    } else {
        window.showNormal();
    }
}

}  // namespace brisquelle
