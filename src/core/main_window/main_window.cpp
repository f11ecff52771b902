#include "core/main_window/main_window.h"

#include <QClipboard>
#include <QGuiApplication>

namespace brisquelle {

MainWindow::MainWindow(QObject* parent)
    : QObject(parent),
      discover_chips_(new LabelListModel({QStringLiteral("Tout")}, this)),
      quality_options_(new LabelListModel({QStringLiteral("Auto")}, this)) {}

void MainWindow::copy_to_clipboard(const QString& text) {
    // `copy_link` reports a copy ("Lien copié"): only when the system clipboard now holds the text. Without a
    // GUI application (no display) there is no clipboard, so nothing is reported.
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (app == nullptr) return;
    app->clipboard()->setText(text, QClipboard::Clipboard);
    if (app->clipboard()->text(QClipboard::Clipboard) == text) emit copy_link(text);
}

}  // namespace brisquelle
