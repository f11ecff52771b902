// The baseline of the window start benchmark: a minimal Qt Quick program that presents the same first frame as the
// main window (its size, background and two lines of text), without the program's machinery.
#include <QGuiApplication>
#include <QQmlApplicationEngine>

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    QQmlApplicationEngine engine;
    engine.loadData(R"(import QtQuick
Window {
    visible: true; width: 1320; height: 780; color: "#0E1014"
    Column {
        x: 24; y: 72; spacing: 6
        Text { text: "Accueil"; color: "#F3F5F7"; font.family: "Segoe UI"; font.pixelSize: 28; font.bold: true }
        Text { text: "Vos vidéos et vos chaînes, à portée de main."; color: "#A6ADB9"; font.family: "Segoe UI"; font.pixelSize: 14 }
    }
})");
    return app.exec();
}
