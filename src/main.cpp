// Composition root: the console modes or the graphical start.

#include <cstdio>
#include <string>
#include <vector>

#include <QString>
#include <QtGlobal>
#include <fmt/format.h>

#include "base/trace.h"
#include "platform/program_start.h"

#include "core/console/console_modes.h"
#include "core/startup.h"

int main(int argc, char** argv) {
    using namespace brisquelle;
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    if (auto prepared = prepare_program_process(); !prepared) {
        return fail_mode(
            fmt::format("Brisquelle : Surveillance des processus enfants impossible : {}", prepared.error().message));
    }

    // A console mode's standard error holds its one failure line: Qt's own warnings (a decoder meeting a corrupt
    // file, say) go to the trace instead.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
        trace_line_fmt("qt.message {}", text.toStdString());
    });
    if (auto status = run_console_mode(arguments)) return *status;
    qInstallMessageHandler(nullptr);

    auto started = start_gui(arguments);
    if (started) return 0;
    fail_mode(fmt::format("Brisquelle : {}", started.error().message));
    show_startup_error(started.error().message);
    return 1;
}
