// The baseline of the window benchmarks: a bare Qt Quick program that presents a first frame of the main window's
// kind (its size and background, a header with a title and a search field, a navigation column of labels and six
// text tiles), without the program's machinery.
#include <QFont>
#include <QGuiApplication>
#include <QQmlApplicationEngine>

#include "bare_window_qml.h"

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    QFont font(QStringLiteral("Segoe UI"));
    font.setPixelSize(14);
    QGuiApplication::setFont(font);
    QQmlApplicationEngine engine;
    engine.loadData(kBareWindowQml);
    return app.exec();
}
