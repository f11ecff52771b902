// The baseline of the window start benchmark: a minimal Qt Quick window of the same size and colour.
#include <QGuiApplication>
#include <QQmlApplicationEngine>

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    QQmlApplicationEngine engine;
    engine.loadData("import QtQuick\nWindow { visible: true; width: 1320; height: 780; color: \"#0E1014\" }");
    return app.exec();
}
