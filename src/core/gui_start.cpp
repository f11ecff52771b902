#include <QApplication>
#include <QQuickWindow>

#include "core/startup.h"

namespace brisquelle {

// A plain window until the main window is wired.
Status start_gui(const std::vector<std::string>&) {
    int argc = 1;
    char name[] = "brisquelle";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    QQuickWindow window;
    window.setTitle(QStringLiteral("Brisquelle"));
    window.resize(1320, 780);
    window.show();
    app.exec();
    return {};
}

void show_startup_error(const std::string&) {}

}  // namespace brisquelle
