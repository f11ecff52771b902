// The long session's program: what a user leaves open for hours, measured over a scripted session of varied use,
// on one renderer. It prints the resident memory sampled every period beside the figure after the first list shown
// and the first video played, writes the samples beside the program's output, and ends with 0 only when the
// session ran as scripted (every state reached, no warning or failure in the program's output, a clean close).
// The memory figure is printed, not judged.
//
//   bench_ui_long_session [--renderer opengl|software] [--minutes 30] [--every 2] [--out DIR] [--cache DIR]

#include <QDateTime>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include <fmt/format.h>

#include "session.h"

namespace {

using namespace brisquelle::long_session;

constexpr const char* kUsage =
    "usage: bench_ui_long_session [--renderer opengl|software] [--minutes N] [--every N] [--out DIR] [--cache DIR]\n";

// Dividing as a double keeps fractions: 1536 KiB gives 1.5 MiB, where integer division would give
// 1.
double mib(long kib) { return static_cast<double>(kib) / 1024; }

// One loop fills both outputs so their rows match. The console table is in rounded MiB with a
// ratio to the reference, while the CSV keeps the raw KiB figures for later calculation.
void print_curve(const SessionOptions& options, const SessionReport& report) {
    // Zero stands for a missing reference; the ratio column tests for it and shows "-" rather than
    // divide by zero.
    const double reference = report.reference ? mib(report.reference->resident_kib) : 0;
    fmt::print("{:>7} {:>9} {:>9} {:>8} {:>13} {:>7} {:>5} {:>5} {:>6}  {}\n", "minute", "RSS MiB", "anon MiB",
               "heap MiB", "maps MiB (n)", "threads", "fds", "load", "ratio", "doing");
    // The output folder must exist by now. Session::start() creates it, and main() calls this
    // function only when there are samples, which needs a completed start.
    std::ofstream csv(options.out / "samples.csv");
    csv << "minute,resident_kib,anonymous_kib,heap_kib,mapped_anon_kib,mapped_anon_count,threads,fds,load,label\n";
    for (const MemorySample& s : report.samples) {
        const std::string ratio = reference > 0 ? fmt::format("{:.2f}", mib(s.resident_kib) / reference) : "-";
        fmt::print("{:>7.1f} {:>9.1f} {:>9.1f} {:>8.1f} {:>8.1f} ({:>3}) {:>7} {:>5} {:>5.1f} {:>6}  {}\n", s.minute,
                   mib(s.resident_kib), mib(s.anonymous_kib), mib(s.heap_kib), mib(s.mapped_anon_kib),
                   s.mapped_anon_count, s.threads, s.descriptors, s.load, ratio, s.label);
        // The label is quoted so that a comma inside it does not open another column.
        csv << fmt::format("{:.2f},{},{},{},{},{},{},{},{:.2f},\"{}\"\n", s.minute, s.resident_kib, s.anonymous_kib,
                           s.heap_kib, s.mapped_anon_kib, s.mapped_anon_count, s.threads, s.descriptors, s.load,
                           s.label);
    }
}

// One line that says it all: the reference, the peak and the end beside it, and whether the session was sound.
std::string summary(const SessionOptions& options, const SessionReport& report) {
    std::string line = fmt::format("long session, {}: ", options.opengl ? "OpenGL" : "software");
    // A failed start leaves no samples to describe, so the line ends here before front() and
    // back() are reached.
    if (!report.setup_error.empty()) return line + "did not start: " + report.setup_error;
    if (report.reference) {
        const double reference = mib(report.reference->resident_kib);
        // A reference must imply at least one sample, because front() and back() on an empty
        // vector are undefined.
        const MemorySample* peak = &report.samples.front();
        // The strict comparison keeps the earliest of equal peaks.
        for (const MemorySample& s : report.samples) peak = s.resident_kib > peak->resident_kib ? &s : peak;
        const MemorySample& end = report.samples.back();
        // The verdict compares unrounded values: with a reference of 200 MiB, a peak of 290 prints
        // 1.45× and "yes", while 300.4 prints 1.50× and "no". It does not affect the exit status.
        line += fmt::format("{:.0f} MiB after the first list and video (minute {:.1f}), peak {:.0f} MiB ({:.2f}×) at "
                            "minute {:.1f}, end {:.0f} MiB ({:.2f}×) at minute {:.1f}; within 1.5×: {}; ",
                            reference, report.reference->minute, mib(peak->resident_kib),
                            mib(peak->resident_kib) / reference, peak->minute, mib(end.resident_kib),
                            mib(end.resident_kib) / reference, end.minute,
                            mib(peak->resident_kib) <= 1.5 * reference ? "yes" : "no");
    } else {
        line += "no reference sample (the first video did not play); ";
    }
    line += fmt::format("{} videos loaded", report.videos_loaded);
    // The map iterates in key order, so the actions appear alphabetically and two runs' lines can
    // be compared.
    for (const auto& [action, count] : report.actions) line += fmt::format(", {} {}", count, action);
    line += fmt::format("; {} missed states, {} faults, {} lines of the libraries' own output", report.missed.size(),
                        report.faults.size(), report.other_lines);
    if (report.ended_early) line += "; the program ended during the session";
    // The status stays empty when the program was already gone as finish() began.
    line += report.exit_code ? fmt::format("; closed with status {}", *report.exit_code) : "; did not close";
    line += fmt::format("; load average {:.1f} at the start, {:.1f} at the end", report.load_at_start,
                        report.load_at_end);
    return line;
}

}  // namespace

// Exits with 2 for bad arguments, 1 for an unsound session and 0 for a sound one.
int main(int argc, char** argv) {
    SessionOptions options;
    const fs::path base = "/tmp/brisquelle-long-session";
    options.cache = base / "cache";
    for (int i = 1; i < argc; ++i) {
        const std::string flag = argv[i];
        // Each flag takes a value, so a flag in last place is refused before its name is looked
        // at.
        if (i + 1 >= argc) {
            std::fputs(kUsage, stderr);
            return 2;
        }
        const std::string value = argv[++i];
        // A wrong value fails the whole condition and falls through to the usage branch, so
        // "--renderer vulkan" exits with 2.
        if (flag == "--renderer" && (value == "opengl" || value == "software")) {
            options.opengl = value == "opengl";
        } else if (flag == "--minutes" && std::atof(value.c_str()) > 0) {
            // Fractions are accepted and cut to whole seconds: 0.5 gives 30 s, 1.99 gives 119 s.
            // Text that is no number makes atof return 0, which the test above refuses.
            options.length = std::chrono::seconds(static_cast<long>(std::atof(value.c_str()) * 60));
        } else if (flag == "--every" && std::atof(value.c_str()) > 0) {
            options.period = std::chrono::seconds(static_cast<long>(std::atof(value.c_str()) * 60));
        } else if (flag == "--out") {
            options.out = value;
        } else if (flag == "--cache") {
            options.cache = value;
        } else {
            std::fputs(kUsage, stderr);
            return 2;
        }
    }
    if (options.out.empty()) {
        // Built after the loop because the name depends on the renderer, which may be given by any
        // argument. The time to the second keeps successive runs apart.
        options.out = base / fmt::format("{}-{}", options.opengl ? "opengl" : "software",
                                          QDateTime::currentDateTime().toString("yyyyMMdd-HHmmss").toStdString());
    }
    fmt::print("long session on the {} path for {} min, output in {}\n", options.opengl ? "OpenGL" : "software",
               options.length.count() / 60.0, options.out.string());
    // The session may last half an hour; without the flush, this line could sit in the buffer
    // until the end when the output is redirected.
    std::fflush(stdout);

    const SessionReport report = run_session(options);
    if (!report.samples.empty()) print_curve(options, report);
    for (const std::string& missed : report.missed) fmt::print("missed: {}\n", missed);
    for (const std::string& fault : report.faults) fmt::print("fault: {}\n", fault);
    fmt::print("{}\n", summary(options, report));
    // An empty optional is not equal to 0, so a session without an exit status counts as unsound.
    // The other output lines and the memory ratio are left out on purpose.
    const bool sound = report.setup_error.empty() && !report.ended_early && report.missed.empty() &&
                       report.faults.empty() && report.exit_code == 0;
    return sound ? 0 : 1;
}
