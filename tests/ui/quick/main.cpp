// The QML component tests (QtQuickTest): each tst_*.qml of this folder runs in a real window on a private X
// server, on the renderer of the program's launcher (BRISQUELLE_TEST_RENDERER "opengl" or "software"), with the
// window's QML modules and the window's default font. Any Qt or QML warning fails the run.

#include <QFont>
#include <QGuiApplication>
#include <QObject>
#include <QQmlEngine>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <QtQuickTest>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/main_window/window_view.h"
#include "core/models/list_models.h"
#include "fixtures/fixtures.h"

namespace {

std::atomic<int> warning_count{0};
QtMessageHandler previous_handler = nullptr;
thread_local bool in_handler = false;

// Counts every warning, critical and fatal message outside the test logger's watch (loading, teardown), then
// hands it on to the handler it replaced. While the tests run the logger's own handler takes the messages: those
// are counted from the log (`logged_warnings`).
void record_warning(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type != QtDebugMsg && type != QtInfoMsg) ++warning_count;
    if (in_handler || previous_handler == nullptr) {
        std::fprintf(stderr, "%s\n", message.toUtf8().constData());
        return;
    }
    in_handler = true;
    previous_handler(type, context, message);
    in_handler = false;
}

// The warning, critical and fatal messages of a plain-text test log.
int logged_warnings(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "r");
    if (file == nullptr) return 1;
    int count = 0;
    char line[4096];
    while (std::fgets(line, sizeof line, file) != nullptr) {
        const std::string_view text(line);
        if (text.starts_with("QWARN") || text.starts_with("QCRITICAL") || text.starts_with("QFATAL")) ++count;
    }
    std::fclose(file);
    return count;
}

void install_recorder() {
    const QtMessageHandler replaced = qInstallMessageHandler(record_warning);
    if (replaced != record_warning) previous_handler = replaced;
}

// Models for the tests: the window's list models are made by the core only.
class TestModels : public QObject {
    Q_OBJECT

public:
    // Owned by this object, so that the engine's collector leaves a model alone while a property holds it.
    Q_INVOKABLE brisquelle::LabelListModel* labels(const QStringList& rows) {
        return new brisquelle::LabelListModel(std::vector<QString>(rows.begin(), rows.end()), this);
    }
    // Refills in place: kept rows change, the rest is added or removed at the end.
    Q_INVOKABLE void update_labels(brisquelle::LabelListModel* model, const QStringList& rows) const {
        if (model != nullptr) model->update_rows(std::vector<QString>(rows.begin(), rows.end()));
    }
};

class Setup : public QObject {
    Q_OBJECT

public slots:
    void applicationAvailable() {
        QFont font(QStringLiteral("Segoe UI"));
        font.setPixelSize(14);
        QGuiApplication::setFont(font);
    }
    void qmlEngineAvailable(QQmlEngine* engine) {
        // QtQuickTest installs its logger's handler when it starts logging: put the recorder in front again.
        install_recorder();
        engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
    }
    // After the last test, before the application closes its display.
    void cleanupTestCase() { brisquelle::testing::keep_gl_drivers_mapped(); }
};

}  // namespace

int main(int argc, char** argv) {
    std::unique_ptr<brisquelle::testing::Xvfb> x;
    std::unique_ptr<brisquelle::testing::TempDir> runtime;
    try {
        x = std::make_unique<brisquelle::testing::Xvfb>();
        runtime = std::make_unique<brisquelle::testing::TempDir>();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "Le serveur X de test n’a pas démarré : %s\n", error.what());
        return 2;
    }
    ::setenv("DISPLAY", x->display().c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", runtime->path().c_str(), 1);
    for (const char* name : {"QT_QPA_PLATFORM", "QT_QUICK_BACKEND", "WAYLAND_DISPLAY"}) ::unsetenv(name);
    const char* renderer = std::getenv("BRISQUELLE_TEST_RENDERER");
    const bool opengl = renderer == nullptr || std::string(renderer) != "software";
    if (!opengl) ::setenv("QT_QUICK_BACKEND", "software", 1);
    brisquelle::prepare_window_rendering(opengl);
    install_recorder();

    TestModels models;
    qmlRegisterSingletonInstance("Brisquelle.Testing", 1, 0, "TestModels", &models);
    // The log goes to the console as usual and to a file, read back for the messages logged during the tests.
    const std::string log = (runtime->path() / "quick_tests.txt").string();
    const std::string log_option = log + ",txt";
    std::vector<char*> arguments(argv, argv + argc);
    for (const char* option : {"-o", log_option.c_str(), "-o", "-,txt"}) arguments.push_back(const_cast<char*>(option));
    arguments.push_back(nullptr);
    int count = static_cast<int>(arguments.size()) - 1;

    Setup setup;
    const int failed =
        quick_test_main_with_setup(count, arguments.data(), "brisquelle_quick", QUICK_TEST_SOURCE_DIR, &setup);
    const int warnings = warning_count + logged_warnings(log);
    if (warnings > 0) {
        std::fprintf(stderr, "%d Qt or QML warning(s): the run fails.\n", warnings);
        return failed != 0 ? failed : 1;
    }
    return failed;
}

#include "main.moc"
