#pragma once
// WindowIcon: gives `window` an icon drawn from an SVG document at the usual icon sizes (the program's
// emblem in the title bar and the task switcher), once the window has presented its first frame. UI thread.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWindow>
#include <QtQml/qqmlregistration.h>

namespace brisquelle {

class WindowIcon : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QWindow* window READ window WRITE set_window NOTIFY window_changed)
    Q_PROPERTY(QString svg READ svg WRITE set_svg NOTIFY svg_changed)

public:
    explicit WindowIcon(QObject* parent = nullptr);

    QWindow* window() const { return window_; }
    void set_window(QWindow* window);
    QString svg() const { return svg_; }
    void set_svg(const QString& svg);

signals:
    void window_changed();
    void svg_changed();

private:
    void apply();

    QPointer<QWindow> window_;
    QString svg_;
    bool waiting_ = false;    // connected to the window's first presented frame
    bool presented_ = false;  // that frame has been presented
};

}  // namespace brisquelle
