// The graphical start: renderer choice, the Qt application, the main window, and the software re-launch when
// the accelerated display cannot be brought up. Main thread (the UI thread).

#include <QApplication>
#include <QMessageBox>
#include <QOpenGLContext>

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include <fmt/format.h>

#include "base/trace.h"
#include "core/app.h"
#include "core/main_window/window_view.h"
#include "core/startup.h"
#include "platform/folders.h"
#include "platform/memory.h"
#include "platform/process.h"
#include "platform/termination_signals.h"
#include "playback/libmpv.h"
#include "window/event_loop.h"
#include "window/font_warm_up.h"
#include "window/opengl_check.h"
#include "window/renderer_choice.h"

namespace brisquelle {
namespace {

// A display was opened by this process, so the start-up error box can be shown.
std::atomic<bool> display_opened{false};

bool env_present(const char* name) { return std::getenv(name) != nullptr; }

// Qt ends the process when its platform cannot start; say so on one line, as every start error is said.
void fatal_start_handler(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type != QtFatalMsg) {
        std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
        return;
    }
    QString line = message;
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    std::fprintf(stderr, "Brisquelle : %s\n", line.simplified().toUtf8().constData());
    std::fflush(stderr);
    std::_Exit(1);
}

// The display the platform would open must be named, else Qt aborts while starting.
Status check_display() {
    if (env_present("QT_QPA_PLATFORM")) return {};
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if ((x11 == nullptr || *x11 == '\0') && (wayland == nullptr || *wayland == '\0')) {
        return Error{"Aucun affichage disponible : DISPLAY et WAYLAND_DISPLAY ne sont pas définis."};
    }
    return {};
}

// QApplication, the proxy's UI end, the main window and the event loop.
Status run_gui(const std::vector<std::string>& arguments, RendererKind renderer) {
    if (auto display = check_display(); !display) return display;
    // From here a logout, Ctrl+C or a closed terminal closes the program as its window's close does.
    auto termination = TerminationSignals::install();
    if (!termination) return std::move(termination).error();
    static std::vector<std::string> storage;
    static std::vector<char*> argv;
    storage.assign({"brisquelle"});
    storage.insert(storage.end(), arguments.begin(), arguments.end());
    argv.clear();
    for (std::string& s : storage) argv.push_back(s.data());
    argv.push_back(nullptr);
    int argc = static_cast<int>(storage.size());

    return_large_blocks_to_the_system();
    const QtMessageHandler previous = qInstallMessageHandler(fatal_start_handler);
    // The application object sets the user's locale, whose decimal comma libmpv cannot read: numbers go back to
    // "C" at once. setlocale is not safe beside a thread that reads the locale (fontconfig parses numbers), so
    // the program's first thread starts after both.
    QApplication app(argc, argv.data());
    qInstallMessageHandler(previous);
    use_c_numeric_locale();
    auto font_warm_up = start_font_warm_up();
    display_opened = true;
    QApplication::setApplicationName(QStringLiteral("Brisquelle"));
    // Made before the window, which draws with it, and released after the run, which ends the window.
    std::unique_ptr<QOpenGLContext> opengl_context;
    if (renderer == RendererKind::OpenGL) {
        auto checked = make_checked_opengl_context();
        if (!checked) return Error{fmt::format("OpenGL renderer : {}", checked.error().message)};
        opengl_context = std::move(*checked);
    }

    UiEventLoop event_loop;
    set_window_opengl_context(opengl_context.get());
    Status run = run_app(termination->get());
    set_window_opengl_context(nullptr);
    return run;
}

Status relaunch_in_software(const std::vector<std::string>& arguments, const std::string& display_error,
                            int* copy_status) {
    trace_line_fmt("ui.renderer.gpu-unavailable fallback=software error={}", display_error);
    auto exe = own_executable_path();
    if (!exe) return exe.error();
    SpawnOptions options;
    options.argv.push_back(exe->string());
    options.argv.insert(options.argv.end(), arguments.begin(), arguments.end());
    options.argv.emplace_back("--software");
    options.environment = environment_with({fmt::format("{}={}", kBackendVariable, kSoftwareBackend),
                                            "BRISQUELLE_GPU_FALLBACK=1"});
    options.own_process_group = false;
    auto child = spawn_process(options);
    if (!child) {
        return Error{fmt::format(
            "L'affichage accéléré a échoué ({}). Le redémarrage en mode compatible a également échoué : {}",
            display_error, child.error().message)};
    }
    if (copy_status == nullptr) {
        child->detach();
        return {};
    }
    // The copy reports on this process's streams; its status is the run's.
    auto waited = child->wait();
    *copy_status = exit_code_of(waited).value_or(1);
    return {};
}

}  // namespace

Status start_gui(const std::vector<std::string>& arguments, int* copy_status) {
    FallbackState state;
    for (const std::string& argument : arguments) state.software_given |= argument == "--software";
    state.backend_set_by_user = env_present(kBackendVariable);

    // Qt knows neither "sw" nor "gl": the user's name goes through the renderer table, and Qt is given the
    // outcome in its own terms (its software value, or no value and the OpenGL request).
    const RendererKind renderer = start_renderer(state.software_given, std::getenv(kBackendVariable));
    if (renderer == RendererKind::Software) {
        ::setenv(kBackendVariable, kSoftwareBackend, 1);
    } else {
        ::unsetenv(kBackendVariable);
    }
    prepare_window_rendering(renderer == RendererKind::OpenGL);

    Status run = run_gui(arguments, renderer);
    if (run) return run;
    state.gpu_fallback_present = env_present("BRISQUELLE_GPU_FALLBACK");
    if (!should_relaunch_in_software(state, run.error().message)) return run;
    return relaunch_in_software(arguments, run.error().message, copy_status);
}

void show_startup_error(const std::string& error_text) {
    if (!display_opened) return;
    int argc = 1;
    static char name[] = "brisquelle";
    static char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    QMessageBox::critical(nullptr, QStringLiteral("Brisquelle"),
                          QStringLiteral("Brisquelle n'a pas pu démarrer.\n\n") + QString::fromStdString(error_text));
}

}  // namespace brisquelle
