#include "core/main_window/main_window.h"

#include <QClipboard>
#include <QGuiApplication>

namespace brisquelle {

MainWindow::MainWindow(QObject* parent)
    : QObject(parent),
      discover_chips_(new LabelListModel({QStringLiteral("Tout")}, this)),
      quality_options_(new LabelListModel({QStringLiteral("Auto")}, this)) {}

void MainWindow::copy_to_clipboard(const QString& text) {
    // Without a GUI application (no display) there is no clipboard; the callback still reports the copy.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        app->clipboard()->setText(text, QClipboard::Clipboard);
    }
    emit copy_link(text);
}

}  // namespace brisquelle
